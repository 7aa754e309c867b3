// The application's end of a companion program's connection (the quick-start guide): answers
// language queries with the application's language and tells the companion whenever the language
// changes. GUI thread only.
#pragma once

#include <string>

#include "appcomm/base_app_comm_msg_handler.h"
#include "tlsdk/tl_application.h"

class VtAppCommMsgHandler : public BaseAppCommMsgHandler, public tlsdk::TLApplication::IDelegate {
  Q_OBJECT

 public:
  // Listens to the framework facade's events while it exists.
  explicit VtAppCommMsgHandler(AppCommChannel::Connection* connection, QObject* parent = nullptr);
  ~VtAppCommMsgHandler() override;

  std::string GetCurrentLangData() override;
  void onLanguageChanged() override { SendLanguage(); }

 private:
  tlsdk::TLApplication* framework_;
};
