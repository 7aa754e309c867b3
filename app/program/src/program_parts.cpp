#include "program/program_parts.h"

#include <memory>

#include "capture/capture_workflow.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "review/contact_edit_module.h"
#include "review/play_controller_module.h"
#include "scene/stageplay_view_host.h"
#include "tools/drivara_tool_module.h"

tlsdk::ModuleTable programModuleTable() {
  tlsdk::ModuleTable modules = tlsdk::standardModuleTable();
  modules[tlsdk::kContactEditModule].create = [] { return new ContactEditModule(); };
  modules[tlsdk::kPlayControllerModule].create = [] { return new PlayControllerModule(); };
  modules[tlsdk::kMRModule].create = createSceneModule;
  modules[tlsdk::kDrivaraToolModule].create = createDrivaraToolModule;
  return modules;
}

void installProgramParts(TellurApplication& app) {
  app.setBackend(std::make_unique<SolverBackend>());
  app.setModuleTable(programModuleTable());
  app.setCaptureWorkflow(captureWorkflow());
}
