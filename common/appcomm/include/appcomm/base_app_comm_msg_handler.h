// The message layer over one app-comm connection: parses each payload as an AppCommMsg and turns it
// into a signal, and sends the close notice, the language and user data. A program derives its own
// handler when it answers language queries with something of its own. GUI thread only.
#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "appcomm/app_comm_channel.h"

class BaseAppCommMsgHandler : public QObject, public AppCommChannel::MsgHandler {
  Q_OBJECT

 public:
  // Attaches itself as the connection's handler.
  explicit BaseAppCommMsgHandler(AppCommChannel::Connection* connection, QObject* parent = nullptr);
  // Detaches itself, unless the connection is gone already.
  ~BaseAppCommMsgHandler() override;

  // {CLOSE, NOTIFY} without data.
  void SendClose();
  // {LANG, NOTIFY}; the data is GetCurrentLangData when a file of that name exists, else none.
  void SendLanguage();
  // {LANG, QUERY}, then blocks until the peer's first frame has been handled (a language notice
  // reaches LanguageChanged before this returns). Each wait for data lasts at most waitMs; running
  // out is no error. Before the event loop runs, on the GUI thread.
  void QueryLanguage(int waitMs = 30000);
  // {USER, NOTIFY} with the data.
  void SendUserData(const char* data, int size);

  // The language package this program reports. None here: a language query is answered with an
  // empty notice.
  virtual std::string GetCurrentLangData();

  AppCommChannel::Connection* connection() const;

 signals:
  // The data is valid during the emission only.
  void UserDataArrived(const char* pData, int size);
  // The peer sent CLOSE or disconnected.
  void Closed();
  void LanguageChanged(std::string langPkg);

 protected:
  void OnDisconnected() override;
  void OnMessage(const char* data, unsigned length) override;

 private:
  void send(int type, const std::string* data, int action = 1);

  AppCommChannel::Connection* connection_;
  std::weak_ptr<const void> connectionAlive_;
};
