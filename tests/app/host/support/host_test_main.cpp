// Entry point of the application host's test programs: the application object itself, on the
// offscreen platform, with a temporary home, so that its settings store (an INI file under the
// configuration folder), data folders and documents never touch the user's own.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

#include "host/tellur_application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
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
  QFile::setPermissions(QString::fromLocal8Bit(runtime),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TellurApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
