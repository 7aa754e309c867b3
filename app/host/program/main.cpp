// TellurKinodePro: the desktop motion-capture application.
#include "host/program_entry.h"
#include "host/tellur_application.h"

int main(int argc, char** argv) {
  TellurApplication app(argc, argv);
  return RunTellurKinodePro(app);
}
