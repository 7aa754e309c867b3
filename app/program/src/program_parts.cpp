#include "program/program_parts.h"

#include <memory>

#include "capture/capture_workflow.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "scene/stageplay_view_host.h"

tlsdk::ModuleTable programModuleTable() {
  tlsdk::ModuleTable modules = tlsdk::standardModuleTable();
  modules[tlsdk::kMRModule].create = createSceneModule;
  return modules;
}

void installProgramParts(TellurApplication& app) {
  app.setBackend(std::make_unique<SolverBackend>());
  app.setModuleTable(programModuleTable());
  app.setCaptureWorkflow(captureWorkflow());
}
