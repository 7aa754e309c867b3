// The recordings opened lately (at most 10) and the work directories used lately (at most 5), most
// recent first. The first work directory is the program's current one. Both lists are read from
// "UserTrack/RecentFile" and "UserTrack/RecentWorkDirectory" at construction and stored there at
// destruction, each entry in angle brackets.
#pragma once

#include <QDir>
#include <QObject>
#include <QStringList>

class VTRecentRecorder : public QObject {
  Q_OBJECT

 public:
  explicit VTRecentRecorder(QObject* parent = nullptr);
  ~VTRecentRecorder() override;

  QStringList recentFiles() const { return recentFiles_; }
  QStringList recentWorkDirectories() const { return recentWorkDirectories_; }
  // The first recent work directory; the documents "Motion Files" folder when there is none.
  QDir workDirectory() const;

  // Puts the entry in front (an equal entry moves there; paths that differ in case are two
  // entries); false for an empty one.
  bool addRecentFile(const QString& path);
  bool addRecentWorkDirectory(const QString& folder);
  // An existing file becomes the most recent file and its folder the most recent work directory;
  // a missing one is dropped from the list.
  void recordOpenedFile(const QString& path, bool notify);
  // An existing folder becomes the work directory; a missing one is reported and dropped. The file
  // name is what the caller would like shown there; the recorder does not use it.
  void openWorkDirectory(const QString& folder, const QString& file);

  // The stored form of a list and back.
  static QString joinEntries(const QStringList& entries);
  static QStringList parseEntries(const QString& stored);

 signals:
  void UpdateRecentFileMenu();
  void UpdateRecentWorkDirectoryMenu();

 private:
  QStringList recentFiles_;
  QStringList recentWorkDirectories_;
};
