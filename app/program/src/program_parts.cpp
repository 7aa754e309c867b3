/*
 * Assembles the program from its parts: programModuleTable fills slots of the framework's standard
 * table with module factories, and installProgramParts hands that table, the solver backend and
 * the capture workflow to the application, and registers the device tools and the capture link.
 */
#include "program/program_parts.h"

#include <memory>

#include "capture/capture_workflow.h"
#include "export/file_export_module.h"
#include "form_capture_link.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "outputmodules/broadcast_module.h"
#include "outputmodules/data_server_module.h"
#include "review/contact_edit_module.h"
#include "review/dir_module.h"
#include "review/play_controller_module.h"
#include "review/vt_dv_module.h"
#include "scene/stageplay_view_host.h"
#include "tlsdk/device_tools.h"
#include "tools/capture_link.h"
#include "tools/device_list_tools.h"
#include "tools/drivara_tool_module.h"

tlsdk::ModuleTable programModuleTable() {
  // Slots not assigned below keep what the standard table holds.
  tlsdk::ModuleTable modules = tlsdk::standardModuleTable();
  // The slot constant decides a module's place in the load order, not the order of these lines.
  // Only factories are stored; each module is constructed when the framework loads the table.
  modules[tlsdk::kContactEditModule].create = [] { return new ContactEditModule(); };
  modules[tlsdk::kPlayControllerModule].create = [] { return new PlayControllerModule(); };
  modules[tlsdk::kFileExportModule].create = [] { return new FileExportModule(); };
  modules[tlsdk::kDirModule].create = [] { return new DirModule(); };
  modules[tlsdk::kVTDVmodule].create = [] { return new VTDVmodule(); };
  modules[tlsdk::kMRModule].create = createSceneModule;
  modules[tlsdk::kBroadcastModule].create = [] { return new BroadcastModule(); };
  modules[tlsdk::kDataServerModule].create = [] { return new dataservermodule(); };
  modules[tlsdk::kDrivaraToolModule].create = createDrivaraToolModule;
  return modules;
}

void installProgramParts(TellurApplication& app) {
  // Ownership of the backend passes to the application.
  app.setBackend(std::make_unique<SolverBackend>());
  app.setModuleTable(programModuleTable());
  app.setCaptureWorkflow(captureWorkflow());
  tlsdk::setDeviceTools(deviceListTools());
  // Stateless: it finds the form at each call, and lives to the end of the process.
  static FormCaptureLink captureLink;
  // Only the address is handed over, hence the static object above; a local would be gone on
  // return.
  tools::setCaptureLink(&captureLink);
}
