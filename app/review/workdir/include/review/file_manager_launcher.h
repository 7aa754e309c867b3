// How the working-directory browser shows a file or a folder in the desktop's file manager. The
// desktop launcher asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) and,
// when that fails, opens the folder through QDesktopServices; it never goes through a shell and
// never blocks the GUI thread. Tests install their own launcher. GUI thread only.
#pragma once

#include <QString>
#include <QUrl>

class FileManagerLauncher {
 public:
  virtual ~FileManagerLauncher() = default;
  // Shows the file selected in its folder.
  virtual void showItem(const QString& absolutePath) = 0;
  // Opens a folder URL ("file:///..." for a local folder).
  virtual void openUrl(const QUrl& url) = 0;
};

class DesktopFileManagerLauncher : public FileManagerLauncher {
 public:
  void showItem(const QString& absolutePath) override;
  void openUrl(const QUrl& url) override;
};
