// Another copy of the program, for the single-instance tests: the application frame over no solver
// or device layer, run as main runs it, on the offscreen platform and in the home of the test that
// starts it. Once its event loop runs it prints "running" and stays until it is killed; a copy
// started while another runs ends at once with -1.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "host/program_entry.h"
#include "host/tellur_application.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TellurApplication app(argc, argv);
  // The start processes events itself: report only once the event loop runs.
  QTimer running;
  QObject::connect(&running, &QTimer::timeout, [&running] {
    if (QThread::currentThread()->loopLevel() == 0) return;
    running.stop();
    std::printf("running\n");
    std::fflush(stdout);
  });
  running.start(0);
  return runTellurKinodePro(app);
}
