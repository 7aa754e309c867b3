// The contract of every module of the application. The host creates a module from its factory,
// initialises it with the framework facade and, when it runs, unloads it at shutdown with
// uninitialize then release. The host never deletes a module: release is the last call it makes,
// and the module may delete itself there.
#pragma once

namespace tlsdk {

class TLApplication;

class IModule {
 public:
  // The module builds itself (panels, menus, listeners); false means it cannot run, and the host
  // then calls release and nothing else.
  virtual bool initialize(TLApplication* app) = 0;
  // First step of unloading.
  virtual void uninitialize() = 0;
  // The module gives up what it holds and may delete itself.
  virtual void release() = 0;
  virtual ~IModule() = default;
};

}  // namespace tlsdk
