/*
 * Keeps two lists, newest first, of opened files and work directories, and treats the first
 * directory as the current one. The lists are read from the settings in the constructor and
 * written back only in the destructor; in between they live in memory, and a signal for each list
 * tells menus to rebuild. Entries found missing on disk when used are taken out instead of moved
 * to the front.
 */
#include "host/vt_recent_recorder.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "tlbase/data_folders.h"
#include "tlbase/vt_settings.h"

namespace {

constexpr int kMaxRecentFiles = 10;
constexpr int kMaxRecentWorkDirectories = 5;
const char kRecentFileKey[] = "UserTrack/RecentFile";
const char kRecentWorkDirectoryKey[] = "UserTrack/RecentWorkDirectory";

// Puts entry in front of list, dropping equal entries (ignoring case) and the oldest one beyond
// max.
bool addToFront(QStringList& list, const QString& entry, int max) {
  if (entry.isEmpty()) return false;
  // Equal entries go before the size check, so picking a listed file again pushes nothing out: of
  // 10 files, re-adding the seventh leaves 9, and prepending makes 10 again. A new eleventh file
  // drops the last one. The spelling kept is the newest.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&entry](const QString& old) {
                              return old.compare(entry, Qt::CaseInsensitive) == 0;
                            }),
             list.end());
  if (list.size() >= max) list.removeLast();
  list.prepend(entry);
  return true;
}

}  // namespace

VTRecentRecorder::VTRecentRecorder(QObject* parent) : QObject(parent) {
  if (VTSettings* settings = VTSettings::application()) {
    recentFiles_ = parseEntries(settings->stringValue(kRecentFileKey, QString()));
    recentWorkDirectories_ =
        parseEntries(settings->stringValue(kRecentWorkDirectoryKey, QString()));
  }
}

VTRecentRecorder::~VTRecentRecorder() {
  if (VTSettings* settings = VTSettings::application()) {
    settings->setValue(kRecentFileKey, joinEntries(recentFiles_));
    settings->setValue(kRecentWorkDirectoryKey, joinEntries(recentWorkDirectories_));
  }
}

QDir VTRecentRecorder::workDirectory() const {
  // The first entry is returned without checking that it still exists.
  if (recentWorkDirectories_.isEmpty()) return QDir(motionFilesDirectory());
  return QDir(recentWorkDirectories_.first());
}

bool VTRecentRecorder::addRecentFile(const QString& path) {
  if (!addToFront(recentFiles_, path, kMaxRecentFiles)) return false;
  emit UpdateRecentFileMenu();
  return true;
}

bool VTRecentRecorder::addRecentWorkDirectory(const QString& folder) {
  if (!addToFront(recentWorkDirectories_, folder, kMaxRecentWorkDirectories)) return false;
  emit UpdateRecentWorkDirectoryMenu();
  return true;
}

void VTRecentRecorder::recordOpenedFile(const QString& path, bool) {
  if (QFile::exists(path)) {
    // Opening a file also makes its folder the current work directory. An empty path is refused by
    // addRecentFile, and then no folder is recorded.
    if (addRecentFile(path)) addRecentWorkDirectory(QFileInfo(path).path());
    return;
  }
  recentFiles_.removeAll(path);
  emit UpdateRecentFileMenu();
}

void VTRecentRecorder::openWorkDirectory(const QString& folder, const QString&) {
  if (QDir(folder).exists()) {
    addRecentWorkDirectory(folder);
    return;
  }
  // The message needs a GUI manager, but the entry is removed with or without one.
  if (TellurApplication* app = TellurApplication::instance(); app && app->guiManager()) {
    app->guiManager()->messageBox(tr("This Directory does not exist."), 0);
  }
  recentWorkDirectories_.removeAll(folder);
  emit UpdateRecentWorkDirectoryMenu();
}

// Writes "a" and "b" as "<a><b>", which parseEntries takes apart again; this relies on entries
// holding neither bracket.
QString VTRecentRecorder::joinEntries(const QStringList& entries) {
  QString stored;
  for (const QString& entry : entries) stored += '<' + entry + '>';
  return stored;
}

QStringList VTRecentRecorder::parseEntries(const QString& stored) {
  QStringList entries;
  QString rest = stored;
  // Each pass cuts the text after the first '>', so the loop ends. For "<C:/a><D:/b>", open is 0
  // and close 5, giving "C:/a", and the rest is "<D:/b>". Empty pairs are skipped, and a tail
  // without a closing bracket is dropped.
  while (!rest.isEmpty()) {
    const int open = rest.indexOf('<');
    const int close = rest.indexOf('>');
    if (open < 0 || close < 0) break;
    // A '>' before the first '<' closes nothing.
    const QString entry = close > open ? rest.mid(open + 1, close - open - 1) : QString();
    if (!entry.isEmpty()) entries.append(entry);
    rest = rest.mid(close + 1);
  }
  return entries;
}
