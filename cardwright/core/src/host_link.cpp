/*
 * Asks the host for its language, folders and body sizes, and turns what arrives into signals. The
 * constructor wires up the channel handler, start sends the questions, and onUserDataArrived
 * parses each answer and emits the signal for its kind. No answer is matched to the request that
 * caused it.
 */
#include "cardwright/host_link.h"

#include <QtDebug>

#include "appcomm/base_app_comm_msg_handler.h"
#include "cardwright/body_dimension.h"
#include "cardwright/sdcard_messages.h"

HostLink::HostLink(AppCommChannel::Connection* connection, QObject* parent)
    : QObject(parent), handler_(new BaseAppCommMsgHandler(connection, this)) {
  connect(handler_, &BaseAppCommMsgHandler::Closed, this, &HostLink::closed);
  connect(handler_, &BaseAppCommMsgHandler::LanguageChanged, this, &HostLink::languageChanged);
  connect(handler_, &BaseAppCommMsgHandler::UserDataArrived, this, &HostLink::onUserDataArrived);
}

void HostLink::start(int languageWaitMs) {
  handler_->QueryLanguage(languageWaitMs);
  for (cardwright::Request request :
       {cardwright::Request::kSearchFileDir, cardwright::Request::kBodyDimension,
        cardwright::Request::kSaveFileDir}) {
    const QByteArray bytes = cardwright::requestBytes(request);
    handler_->SendUserData(bytes.constData(), bytes.size());
  }
}

void HostLink::onUserDataArrived(const char* data, int length) {
  cardwright::Reply reply;
  if (!cardwright::parseReply(data, length, reply)) {
    qDebug("a reply of the host that does not parse was dropped");
    return;
  }
  switch (reply.kind) {
    case cardwright::Reply::Kind::kSearchDir:
      qDebug() << "msgSearchDir:" << reply.folder;
      emit searchDirArrived(reply.folder);
      break;
    case cardwright::Reply::Kind::kSaveDir:
      emit saveDirArrived(reply.folder);
      break;
    case cardwright::Reply::Kind::kBodyDimension: {
      // A title already announced is dropped, so a host that repeats a set causes one signal, with
      // the first lengths.
      if (titles_.contains(reply.title)) return;
      titles_.insert(reply.title);
      // The set has no parent and no pointer to it is kept here, so the receiver of the signal has
      // to take ownership.
      auto* set = new BodyDimension();
      set->setTitle(reply.title);
      for (int i = 0; i < BodyDimension::kLengthCount; ++i)
        set->setValue(static_cast<BodyDimension::Length>(i), reply.centimetres[i]);
      emit bodyDimensionArrived(reply.title, set);
      break;
    }
  }
}
