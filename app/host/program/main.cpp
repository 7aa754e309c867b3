// TellurKinodePro: the desktop motion-capture application.
#include <memory>

#include "host/program_entry.h"
#include "host/solver_backend.h"
#include "host/tellur_application.h"

int main(int argc, char** argv) {
  TellurApplication app(argc, argv);
  app.setBackend(std::make_unique<SolverBackend>());
  return RunTellurKinodePro(app);
}
