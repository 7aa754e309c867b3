// TellurKinodePro: the desktop motion-capture application.
#include "host/program_entry.h"
#include "host/tellur_application.h"
#include "program/program_parts.h"

int main(int argc, char** argv) {
  TellurApplication app(argc, argv);
  installProgramParts(app);
  return runTellurKinodePro(app);
}
