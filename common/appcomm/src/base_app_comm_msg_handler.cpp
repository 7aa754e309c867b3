/*
 * Translates between protobuf messages and the bytes of one connection, on which the handler
 * registers itself. Outgoing messages all pass through send(), which does nothing once the
 * connection is gone. Incoming bytes reach OnMessage, which emits a signal or, for a language
 * query, answers through SendLanguage.
 */
#include "appcomm/base_app_comm_msg_handler.h"

#include <QFile>
#include <QtDebug>

#include "app_comm_msg.pb.h"

BaseAppCommMsgHandler::BaseAppCommMsgHandler(AppCommChannel::Connection* connection,
                                             QObject* parent)
    : QObject(parent), connection_(connection) {
  if (connection_) {
    connectionAlive_ = connection_->lifetime();
    connection_->SetHandler(this);
  }
}

BaseAppCommMsgHandler::~BaseAppCommMsgHandler() {
  AppCommChannel::Connection* connection = this->connection();
  // Another handler may have been set since; only this object's own registration is cleared.
  if (connection && connection->handler() == this) connection->SetHandler(nullptr);
}

AppCommChannel::Connection* BaseAppCommMsgHandler::connection() const {
  // The raw pointer is used only while its lifetime token lives; with a null connection the token
  // was never set, so this gives null too.
  return connectionAlive_.expired() ? nullptr : connection_;
}

std::string BaseAppCommMsgHandler::GetCurrentLangData() { return std::string(); }

void BaseAppCommMsgHandler::send(int type, const std::string* data, int action) {
  AppCommChannel::Connection* connection = this->connection();
  if (!connection) return;
  AppCommMsg message;
  message.set_msgtype(static_cast<MsgType>(type));
  message.set_msgaction(static_cast<MsgAction>(action));
  if (data) message.set_msgdata(*data);
  const std::string bytes = message.SerializeAsString();
  connection->Send(bytes.data(), static_cast<unsigned>(bytes.size()));
}

void BaseAppCommMsgHandler::SendClose() { send(CLOSE, nullptr); }

void BaseAppCommMsgHandler::SendLanguage() {
  const std::string language = GetCurrentLangData();
  // The language data is a path: it goes out only if that file exists, otherwise LANG is sent
  // without data.
  const bool known = !language.empty() &&
                     QFile::exists(QString::fromLatin1(language.data(), int(language.size())));
  send(LANG, known ? &language : nullptr);
}

void BaseAppCommMsgHandler::QueryLanguage(int waitMs) {
  send(LANG, nullptr, QUERY);
  // Looked up again because the connection may have ended during send().
  AppCommChannel::Connection* connection = this->connection();
  if (connection && !connection->WaitForFrame(waitMs))
    qDebug("app-comm: no answer to the language query");
}

void BaseAppCommMsgHandler::SendUserData(const char* data, int size) {
  const std::string bytes(data, size > 0 ? static_cast<std::size_t>(size) : 0);
  send(USER, &bytes);
}

// A CLOSE message emits the same signal, so receivers can see it twice.
void BaseAppCommMsgHandler::OnDisconnected() { emit Closed(); }

void BaseAppCommMsgHandler::OnMessage(const char* data, unsigned length) {
  AppCommMsg message;
  // Parsing fails as well when a required field is missing.
  if (!message.ParseFromArray(data, static_cast<int>(length))) return;
  switch (message.msgtype()) {
    case CLOSE:
      emit Closed();
      break;
    case LANG:
      if (message.msgaction() == NOTIFY) {
        emit LanguageChanged(message.msgdata());
      } else if (message.msgaction() == QUERY) {
        SendLanguage();
      }
      break;
    case USER:
      // The pointer refers to the local message, so slots must copy the bytes before returning; a
      // queued slot would run too late.
      emit UserDataArrived(message.msgdata().data(), static_cast<int>(message.msgdata().size()));
      break;
    default:
      break;
  }
}
