// The application's module table: eleven factories in creation, initialisation and unloading
// order. The program installs its table on the application object before start-up; a slot whose
// module is not part of the program keeps the factory of a module that declines to initialise, so
// the host releases it and drops it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>

namespace tlsdk {

class IModule;

enum ModuleSlot : std::size_t {
  kContactEditModule,     // contact-editing panel for recordings
  kPlayControllerModule,  // playback control panel
  kDirModule,             // work-directory panel
  kParaManagerModule,     // per-actor alignment, parameter, body-size and smoothing panels
  kSensorManagerModule,   // sensor-map panel
  kVTDVmodule,            // data-visualiser panel
  kFileExportModule,      // motion export
  kBroadcastModule,       // live data broadcast
  kDataServerModule,      // data server
  kMRModule,              // 3D scene
  kDrivaraToolModule,     // radio-channel and compass tools of the Kinode Pro family
  kModuleCount
};

struct ModuleFactory {
  // The module's class name, for logs and tests.
  const char* name;
  // Returns a new module; the host releases it, never deletes it.
  std::function<IModule*()> create;
};

using ModuleTable = std::array<ModuleFactory, kModuleCount>;

// The table with every slot named and every factory making a module that declines to initialise.
ModuleTable standardModuleTable();

// A module that declines to initialise and deletes itself on release.
IModule* createUnavailableModule();

}  // namespace tlsdk
