// TellurKinodePro: the desktop motion-capture application.
#include "host/program_entry.h"
#include "host/tellur_application.h"
#include "program/program_parts.h"
#include "tlbase/app_log.h"

int main(int argc, char** argv) {
  // Qt's messages, the application's own and Qt's, go into the application's log from the start.
  tlbase::routeQtMessages();
  TellurApplication app(argc, argv);
  installProgramParts(app);
  return runTellurKinodePro(app);
}
