// tk_app_companion: a companion program that speaks the app-comm channel, for tests.
//
// Started by a host with LocalServerName in its environment, it connects to that server (failing
// with exit code 1 when it cannot) and sends the user data "hello". Then, for each message:
//   user data "close"   sends the close notice and exits 0;
//   other user data     is sent back unchanged;
//   a language notice   is reported back as the user data "lang:" + the language;
//   the close notice    (or the host disconnecting) ends it with exit code 0.
// Started without the variable it says so and exits 2.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <string>

#include "appcomm/app_comm_channel.h"
#include "appcomm/base_app_comm_msg_handler.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!qEnvironmentVariableIsSet("LocalServerName")) {
    std::fprintf(stderr, "tk_app_companion: start me from a host (LocalServerName is not set)\n");
    return 2;
  }
  AppCommChannel* channel = nullptr;
  AppCommChannel::Create(channel);
  if (!channel->ConnectToHost("TK_APP_COMPANION", /*standaloneOk=*/false)) {
    AppCommChannel::Release(channel);
    return 1;
  }
  int result = 0;
  {
    BaseAppCommMsgHandler handler(channel->hostConnection());
    QObject::connect(&handler, &BaseAppCommMsgHandler::UserDataArrived, &app,
                     [&handler](const char* data, int size) {
                       const std::string text(data, static_cast<std::size_t>(size));
                       if (text == "close") {
                         handler.SendClose();
                         QCoreApplication::quit();
                       } else {
                         handler.SendUserData(data, size);
                       }
                     });
    QObject::connect(&handler, &BaseAppCommMsgHandler::LanguageChanged, &app,
                     [&handler](std::string language) {
                       const std::string text = "lang:" + language;
                       handler.SendUserData(text.data(), static_cast<int>(text.size()));
                     });
    QObject::connect(&handler, &BaseAppCommMsgHandler::Closed, &app, &QCoreApplication::quit);
    handler.SendUserData("hello", 5);
    result = app.exec();
  }
  AppCommChannel::Release(channel);
  return result;
}
