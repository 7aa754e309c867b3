/*
 * Asks the desktop's file manager over the session bus to show a file and falls back to opening
 * its folder, at once when there is no bus or later when the reply is an error.
 */
#include "review/file_manager_launcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

void DesktopFileManagerLauncher::showItem(const QString& absolutePath) {
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(absolutePath).absolutePath());
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    QDesktopServices::openUrl(folder);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
  // The answer comes back on the GUI thread's event loop; a failed call opens the folder instead.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  // The folder is captured by value because the reply arrives after showItem has returned. The
  // watcher has no parent, so its handler must delete it, deferred because the watcher is still
  // emitting.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [folder](QDBusPendingCallWatcher* done) {
                     if (done->isError()) QDesktopServices::openUrl(folder);
                     done->deleteLater();
                   });
}

void DesktopFileManagerLauncher::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }
