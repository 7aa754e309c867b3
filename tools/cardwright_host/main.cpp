// tk_cardwright_host: a test host for Cardwright. It starts the program over the app-comm
// channel, answers its language query and its three requests from the options, and can send
// CLOSE after a while or end when Cardwright ends.
//
//   tk_cardwright_host --program PATH --search DIR --save DIR
//                      [--body "TITLE:c1,c2,...,c12"]... [--lang FILE.qm] [--close-after MS]
//
// The twelve body lengths are centimetres in the message's order: body, foot length, forearm,
// head, heel height, hip width, lower leg, neck, palm, shoulder width, upper arm, upper leg.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <cstdio>

#include "appcomm/app_comm_channel.h"
#include "appcomm/base_app_comm_msg_handler.h"
#include "cardwright/sdcard_messages.h"

namespace {

// Answers the language query with the package given on the command line.
class HostHandler : public BaseAppCommMsgHandler {
 public:
  HostHandler(AppCommChannel::Connection* connection, std::string language)
      : BaseAppCommMsgHandler(connection), language_(std::move(language)) {}
  std::string GetCurrentLangData() override { return language_; }

 private:
  std::string language_;
};

struct BodySet {
  QString title;
  std::array<double, 12> centimetres{};
};

bool parseBody(const QString& text, BodySet& out) {
  const int colon = text.lastIndexOf(':');
  if (colon <= 0) return false;
  const QStringList values = text.mid(colon + 1).split(',');
  if (values.size() != 12) return false;
  out.title = text.left(colon);
  for (int i = 0; i < 12; ++i) {
    bool ok = false;
    out.centimetres[i] = values[i].toDouble(&ok);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Starts Cardwright and answers it as its host.");
  parser.addHelpOption();
  const QCommandLineOption program("program", "Cardwright's program file.", "path");
  const QCommandLineOption search("search", "The folder to search for recordings.", "dir");
  const QCommandLineOption save("save", "The folder to save raw files into.", "dir");
  const QCommandLineOption body("body", "A body-size set, TITLE:twelve lengths in cm.", "set");
  const QCommandLineOption lang("lang", "The language package to report.", "file");
  const QCommandLineOption closeAfter("close-after", "Send CLOSE after this many ms.", "ms");
  parser.addOptions({program, search, save, body, lang, closeAfter});
  parser.process(app);
  if (!parser.isSet(program)) {
    std::fprintf(stderr, "tk_cardwright_host: --program is needed\n");
    return 2;
  }
  std::vector<BodySet> sets;
  for (const QString& text : parser.values(body)) {
    BodySet set;
    if (!parseBody(text, set)) {
      std::fprintf(stderr, "tk_cardwright_host: bad --body %s\n", qPrintable(text));
      return 2;
    }
    sets.push_back(set);
  }
  if (sets.empty()) sets.push_back({"Default", {175, 26, 27, 24, 8, 32, 45, 12, 19, 40, 30, 48}});

  AppCommChannel* channel = nullptr;
  AppCommChannel::Create(channel);
  channel->ConnectToHost("CardwrightTestHost", true);
  AppCommChannel::Connection* connection = channel->StartChild(parser.value(program).toStdString());
  if (!connection) {
    std::fprintf(stderr, "tk_cardwright_host: Cardwright did not start or connect\n");
    AppCommChannel::Release(channel);
    return 1;
  }
  HostHandler handler(connection, parser.value(lang).toStdString());
  QObject::connect(&handler, &BaseAppCommMsgHandler::Closed, &app, &QCoreApplication::quit);
  QObject::connect(&handler, &BaseAppCommMsgHandler::UserDataArrived,
                   [&](const char* data, int size) {
                     if (size < 2 || data[0] != 0x08) return;
                     auto send = [&](const QByteArray& reply) {
                       handler.SendUserData(reply.constData(), reply.size());
                     };
                     switch (data[1]) {
                       case 0:
                         send(cardwright::searchDirReply(parser.value(search)));
                         break;
                       case 1:
                         for (const BodySet& set : sets)
                           send(cardwright::bodyDimensionReply(set.title, set.centimetres));
                         break;
                       case 2:
                         send(cardwright::saveDirReply(parser.value(save)));
                         break;
                       default:
                         break;
                     }
                   });
  if (parser.isSet(closeAfter))
    QTimer::singleShot(parser.value(closeAfter).toInt(), &handler, [&] { handler.SendClose(); });
  const int result = app.exec();
  AppCommChannel::Release(channel);
  return result;
}
