// kinode-export RECORDING.raw --out DIR [options]: see export_tool.h.
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "export_tool.h"

// Creates the application object before asking it for the arguments, drops the program name, and
// returns run()'s result as the exit code.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  return exporttool::run(arguments, out, err);
}
