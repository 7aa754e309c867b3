/*
 * Finds the platform's data and documents roots through Qt and creates folders below them on
 * demand. The named getters put QCoreApplication's organisation and application names under a
 * root, then in some cases one more folder, so both names must be set before the first call.
 * Nothing is cached: each getter call goes to the disk again.
 */
#include "tlbase/data_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString specialFolderPath(int kind) {
  switch (kind) {
    case 0: {
      // The machine-wide data folder: the last of the generic data locations (/usr/share).
      const QStringList all =
          QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
      return all.isEmpty() ? QString() : QDir::fromNativeSeparators(all.last());
    }
    case 1:
      // The generic location carries no organisation or application name; organisationFolder adds
      // them, and AppDataLocation would give them twice.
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
    // A failed cd leaves dir unchanged: from /a with names b and c, an unusable b gives /a/c.
    dir.cd(name);
  }
  return dir.absolutePath();
}

namespace {

QString organisationFolder(int kind) {
  return makeDirectoryPath(specialFolderPath(kind), {QCoreApplication::organizationName(),
                                                     QCoreApplication::applicationName()});
}

}  // namespace

QString appDataDirectory() { return organisationFolder(1); }

QString documentsDirectory() { return organisationFolder(2); }

QString bodiesDirectory() { return makeDirectoryPath(appDataDirectory(), {"Bodies"}); }

QString devParamsDirectory() { return makeDirectoryPath(appDataDirectory(), {"DevParams"}); }

QString motionFilesDirectory() { return makeDirectoryPath(documentsDirectory(), {"Motion Files"}); }
