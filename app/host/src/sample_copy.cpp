/*
 * Copies the sample bodies and motion files out of the common folders when the stored version is
 * due for an upgrade. The current version is stored on the way, so a later call with the same
 * version copies nothing.
 */
#include "host/sample_copy.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

#include "tlbase/data_folders.h"

namespace {

// A part that is no unsigned number counts as 0, so "3b" compares as 0.
unsigned versionNumber(const QString& part) {
  bool ok = false;
  const unsigned number = part.toUInt(&ok);
  return ok ? number : 0;
}

}  // namespace

bool isUpgradeDue(const QString& storedVersion, const QString& currentVersion) {
  // With no version stored yet, the copy is due.
  if (storedVersion.isEmpty()) return true;
  const QStringList stored = storedVersion.split('.');
  const QStringList current = currentVersion.split('.');
  const int count = std::min(stored.size(), current.size());
  for (int i = 0; i < count; ++i) {
    if (versionNumber(stored[i]) < versionNumber(current[i])) return true;
  }
  return false;
}

bool copySamplesAfterUpgrade(QSettings& settings, const QString& currentVersion) {
  if (!isUpgradeDue(readStoredVersion(settings), currentVersion)) return false;
  writeStoredVersion(settings, currentVersion);
  copyDirectory(commonBodiesDirectory(), bodiesDirectory(), true);
  copyDirectory(commonMotionFilesDirectory(), motionFilesDirectory(), true);
  return true;
}
