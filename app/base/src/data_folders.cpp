#include "tlbase/data_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

QString specialFolderPath(int kind) {
  switch (kind) {
    case 0: {
      const QStringList all =
          QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
      return all.isEmpty() ? QString() : QDir::fromNativeSeparators(all.last());
    }
    case 1:
      return QDir::fromNativeSeparators(
          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    case 2:
      return QDir::fromNativeSeparators(
          QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    default:
      return QString();
  }
}

QString makeDirectoryPath(const QString& base, const QStringList& names) {
  QDir dir(base);
  if (!dir.exists()) dir.mkpath(".");
  for (const QString& name : names) {
    if (!dir.exists(name)) dir.mkdir(name);
    dir.cd(name);
  }
  return dir.absolutePath();
}

namespace {

QString organisationFolder(int kind) {
  return makeDirectoryPath(specialFolderPath(kind), {QCoreApplication::organizationName(),
                                                     QCoreApplication::applicationName()});
}

const char kStoredVersionKey[] = "Version/KinodePro";

// Streams source into target through a temporary file that replaces target only once complete.
void copyFileSafely(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return;
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) return;
  char buffer[64 * 1024];
  for (;;) {
    const qint64 read = in.read(buffer, sizeof buffer);
    if (read < 0 || (read > 0 && out.write(buffer, read) != read)) {
      out.cancelWriting();
      break;
    }
    if (read == 0) break;
  }
  out.commit();  // does nothing after a cancel: the file that was there stays
}

}  // namespace

QString commonAppDataDirectory() { return organisationFolder(0); }

QString commonBodiesDirectory() { return makeDirectoryPath(commonAppDataDirectory(), {"Bodies"}); }

QString commonMotionFilesDirectory() {
  return makeDirectoryPath(commonAppDataDirectory(), {"motionfiles"});
}

QString appDataDirectory() { return organisationFolder(1); }

QString documentsDirectory() { return organisationFolder(2); }

QString bodiesDirectory() { return makeDirectoryPath(appDataDirectory(), {"Bodies"}); }

QString devParamsDirectory() { return makeDirectoryPath(appDataDirectory(), {"DevParams"}); }

QString coreSolverDataDirectory() { return makeDirectoryPath(appDataDirectory(), {"CoreSolver"}); }

QString motionFilesDirectory() { return makeDirectoryPath(documentsDirectory(), {"Motion Files"}); }

void copyDirectory(const QString& source, const QString& target, bool overwrite) {
  QDir to(target);
  if (!to.exists() && !QDir().mkpath(target)) return;
  for (const QFileInfo& entry : QDir(source).entryInfoList()) {
    const QString name = entry.fileName();
    if (name == "." || name == "..") continue;
    if (entry.isDir()) {
      // A link to a folder could lead anywhere, even back into the source.
      if (!entry.isSymLink()) copyDirectory(entry.filePath(), to.filePath(name), overwrite);
      continue;
    }
    const QString copy = to.filePath(name);
    if (QFileInfo::exists(copy) && (!overwrite || QFileInfo(copy).isDir())) continue;
    copyFileSafely(entry.filePath(), copy);
  }
}

QString readStoredVersion(const QSettings& settings) {
  return settings.value(kStoredVersionKey, QString()).toString();
}

void writeStoredVersion(QSettings& settings, const QString& version) {
  settings.setValue(kStoredVersionKey, version);
}
