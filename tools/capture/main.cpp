// kinode-capture: see capture_session.h. Exit codes (kHelp lists them): 0 success, 2 bad usage,
// 3 no device answered or started streaming in time, 4 the stream stopped or the device was lost,
// 5 a file could not be made or written.
#include <QCoreApplication>
#include <QThreadPool>
#include <cstdio>

#include "capture_options.h"
#include "capture_session.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  capture::CaptureOptions options;
  QString error;
  if (!capture::parseOptions(arguments, options, error)) {
    std::fprintf(stderr, "kinode-capture: %s\n%s\n", error.toLocal8Bit().constData(),
                 capture::kUsage);
    return capture::kBadUsage;
  }
  if (options.help) {
    std::printf("%s", capture::kHelp);
    return capture::kSuccess;
  }
  capture::CaptureSession session(options);
  QObject::connect(&session, &capture::CaptureSession::finished, &app, &QCoreApplication::exit,
                   Qt::QueuedConnection);
  if (const int failed = session.Start()) return failed;
  const int code = app.exec();
  // The port probes run on the global pool: none may outlive the program's objects.
  QThreadPool::globalInstance()->waitForDone();
  return code;
}
