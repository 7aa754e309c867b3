/*
 * Supplies the standard list of module names, each paired with a factory for a placeholder whose
 * initialize() reports failure. Building the table creates no module; that happens when a factory
 * is called.
 */
#include "tlsdk/module_table.h"

#include "tlsdk/module.h"

namespace tlsdk {
namespace {

// Stands in a slot whose module the program does not carry.
class UnavailableModule : public IModule {
 public:
  bool initialize(TLApplication*) override { return false; }
  void uninitialize() override {}
  // Matches the new in createUnavailableModule(): the holder must call it once and not touch the
  // pointer afterwards.
  void release() override { delete this; }
};

}  // namespace

IModule* createUnavailableModule() { return new UnavailableModule(); }

// To provide a real module, replace the factory beside its name.
ModuleTable standardModuleTable() {
  return {{
      {"ContactEditModule", createUnavailableModule},
      {"PlayControllerModule", createUnavailableModule},
      {"DirModule", createUnavailableModule},
      {"ParaManagerModule", createUnavailableModule},
      {"SensorManagerModule", createUnavailableModule},
      {"VTDVmodule", createUnavailableModule},
      {"FileExportModule", createUnavailableModule},
      {"BroadcastModule", createUnavailableModule},
      {"dataservermodule", createUnavailableModule},
      {"MR_Module", createUnavailableModule},
      {"DrivaraToolModule", createUnavailableModule},
  }};
}

}  // namespace tlsdk
