// The version check of the start: after an install or an upgrade the installed body sizes and
// sample recordings are copied into the user's folders, once per program version.
#pragma once

#include <QString>

class QSettings;

// Whether the user's samples are older than the program's: always when none were copied yet
// (stored empty). Otherwise the dot-separated numbers (a part that is no number counts as 0) are
// compared position by position as far as both go; the first stored number below the current one
// makes the copy due. A larger stored number does not end the comparison.
bool isUpgradeDue(const QString& storedVersion, const QString& currentVersion);

// When an upgrade is due: stores the current version, then copies the installed "Bodies" into
// the user's "Bodies" and the installed "motionfiles" into the documents' "Motion Files", each
// replacing the user's files of the same names. Returns whether it copied.
bool copySamplesAfterUpgrade(QSettings& settings, const QString& currentVersion);
