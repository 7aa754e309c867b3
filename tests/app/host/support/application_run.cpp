/*
 * Points the home and XDG folders at a temporary directory before the application object is built
 * there, then returns the result of the tests, or 2 when the directory cannot be made.
 */
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

#include "capture/capture_workflow.h"
#include "host/tellur_application.h"
#include "host_frame.h"

namespace hosttest {

int runUnderApplication(int argc, char** argv) {
  // Declared before the application, so the folder outlives it and is removed last.
  QTemporaryDir home;
  if (!home.isValid()) return 2;
  const QByteArray path = home.path().toLocal8Bit();
  const QByteArray runtime = path + "/runtime";
  qputenv("HOME", path);
  qputenv("XDG_CONFIG_HOME", path + "/config");
  qputenv("XDG_DATA_HOME", path + "/data");
  qputenv("XDG_CACHE_HOME", path + "/cache");
  qputenv("XDG_RUNTIME_DIR", runtime);
  QDir().mkpath(QString::fromLocal8Bit(runtime));
  // Qt expects a runtime folder that only its owner can enter.
  QFile::setPermissions(QString::fromLocal8Bit(runtime),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TellurApplication app(argc, argv);
  app.setCaptureWorkflow(captureWorkflow());
  return RUN_ALL_TESTS();
}

}  // namespace hosttest
