// TellurKinodePro: the desktop motion-capture application.
#include <memory>

#include "host/program_entry.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"
#include "scene/stageplay_view_host.h"

int main(int argc, char** argv) {
  TellurApplication app(argc, argv);
  // The backend and the module table are both handed to the application before the run starts,
  // which takes only app.
  app.setBackend(std::make_unique<SolverBackend>());
  app.setModuleTable(programModuleTable());
  return runTellurKinodePro(app);
}
