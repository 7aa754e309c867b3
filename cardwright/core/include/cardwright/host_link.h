// Cardwright's link to its host over the app-comm channel: asks for the host's language, then for
// the search folder, the body-size sets and the save folder, and turns each reply into a signal.
// Broken replies are dropped (sdcard_messages.h) and a body-size set whose title came before is
// ignored. GUI thread only.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <string>

#include "appcomm/app_comm_channel.h"

class BaseAppCommMsgHandler;
class BodyDimension;

class HostLink : public QObject {
  Q_OBJECT

 public:
  // The handler on the connection is made here, with this link as its parent.
  explicit HostLink(AppCommChannel::Connection* connection, QObject* parent = nullptr);

  // Sends the language query and waits for the first answer (each wait at most languageWaitMs),
  // then sends the three requests, search folder, body sizes and save folder, in that order.
  void start(int languageWaitMs = 30000);

  BaseAppCommMsgHandler* handler() const { return handler_; }

 public slots:
  void onUserDataArrived(const char* data, int length);

 signals:
  void searchDirArrived(QString folder);
  void saveDirArrived(QString folder);
  // A new set, parented to the receiver's choice: the link keeps no pointer to it.
  void bodyDimensionArrived(QString title, BodyDimension* set);
  void languageChanged(std::string langPkg);
  // The host sent CLOSE or went away.
  void closed();

 private:
  BaseAppCommMsgHandler* handler_;
  QSet<QString> titles_;
};
