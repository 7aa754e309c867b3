#include "host/vt_app_comm_msg_handler.h"

VtAppCommMsgHandler::VtAppCommMsgHandler(AppCommChannel::Connection* connection, QObject* parent)
    : BaseAppCommMsgHandler(connection, parent), framework_(tlsdk::TLApplication::instance()) {
  if (framework_) framework_->addDelegate(this);
}

VtAppCommMsgHandler::~VtAppCommMsgHandler() {
  // The facade may have been replaced or released since; only the one registered with is told.
  if (framework_ && framework_ == tlsdk::TLApplication::instance()) {
    framework_->removeDelegate(this);
  }
}

std::string VtAppCommMsgHandler::GetCurrentLangData() {
  tlsdk::TLApplication* framework = tlsdk::TLApplication::instance();
  return framework ? framework->currentLanguage() : std::string();
}
