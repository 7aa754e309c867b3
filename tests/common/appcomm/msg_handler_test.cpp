/*
 * Checks how BaseAppCommMsgHandler turns incoming messages into signals and its own calls into
 * outgoing messages. The fixture plays the host: it writes encoded frames that the handler
 * receives through its connection, and reads back what the handler sends. Signals are logged as
 * text lines so that their order can be compared. The later tests cover the handler's ties to its
 * connection and the language query, which blocks while it waits for the host.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appcomm/base_app_comm_msg_handler.h"
#include "channel_fixture.h"

namespace {

using appcommtest::encode;
using appcommtest::HostPair;
using appcommtest::makeMessage;
using appcommtest::waitFor;

// What a handler emitted, one line per signal.
struct SignalLog {
  // The data is copied with its size, so the log does not depend on the buffer after the signal
  // returns.
  explicit SignalLog(BaseAppCommMsgHandler& handler) {
    QObject::connect(
        &handler, &BaseAppCommMsgHandler::UserDataArrived,
        [this](const char* data, int size) { lines.push_back("user " + std::string(data, size)); });
    QObject::connect(&handler, &BaseAppCommMsgHandler::Closed,
                     [this] { lines.push_back("closed"); });
    QObject::connect(&handler, &BaseAppCommMsgHandler::LanguageChanged,
                     [this](std::string language) { lines.push_back("language " + language); });
  }
  std::vector<std::string> lines;
};

AppCommMsg parse(const QByteArray& payload) {
  AppCommMsg message;
  // A failed parse is reported but does not stop the test, and the message returned may then be
  // incomplete.
  EXPECT_TRUE(message.ParseFromArray(payload.constData(), payload.size()));
  return message;
}

using Handler = HostPair;

TEST_F(Handler, EachMessageBecomesItsSignal) {
  BaseAppCommMsgHandler handler(connection());
  SignalLog log(handler);
  AppCommMsg idMessage = makeMessage(ID, NOTIFY, "7");
  AppCommMsg noAction;
  // The action is left out on purpose. Such a message is expected to be dropped without a signal.
  noAction.set_msgtype(USER);
  const struct {
    QByteArray frame;
    std::vector<std::string> emitted;
  } cases[] = {
      {encode(makeMessage(USER, NOTIFY, "abc")), {"user abc"}},
      {encode(makeMessage(USER, QUERY)), {"user "}},
      {encode(makeMessage(LANG, NOTIFY, "de_de")), {"language de_de"}},
      {encode(makeMessage(LANG, NOTIFY)), {"language "}},
      {encode(makeMessage(CLOSE, NOTIFY)), {"closed"}},
      {encode(makeMessage(CLOSE, QUERY)), {"closed"}},
      {encode(idMessage), {}},
      {appcomm::encodeFrame("", 0), {}},
      {appcomm::encodeFrame("\xff\xff\xff", 3), {}},
      {encode(noAction), {}},
  };
  for (const auto& c : cases) {
    log.lines.clear();
    // Some cases emit nothing, which cannot be waited for. The message "end" follows in the same
    // write, and since frames are handled in order, its signal shows that the case before it is
    // finished.
    hostWrites(c.frame + encode(makeMessage(USER, NOTIFY, "end")));
    ASSERT_TRUE(waitFor([&] { return !log.lines.empty() && log.lines.back() == "user end"; }));
    // Takes the end mark off, so that only the signals of the case remain.
    log.lines.pop_back();
    EXPECT_EQ(log.lines, c.emitted) << c.frame.toHex().toStdString();
  }
}

TEST_F(Handler, ALanguageQueryGetsAnEmptyAnswerFromTheBase) {
  BaseAppCommMsgHandler handler(connection());
  hostWrites(encode(makeMessage(LANG, QUERY)));
  const AppCommMsg answer = parse(hostReadsFrame());
  EXPECT_EQ(answer.msgtype(), LANG);
  EXPECT_EQ(answer.msgaction(), NOTIFY);
  // The field is absent, not present with an empty text.
  EXPECT_FALSE(answer.has_msgdata());
}

// Reports a language package of its choosing.
class PackageHandler : public BaseAppCommMsgHandler {
 public:
  using BaseAppCommMsgHandler::BaseAppCommMsgHandler;
  // Both the answer to a query and SendLanguage take the path from here.
  std::string GetCurrentLangData() override { return package; }
  std::string package;
};

TEST_F(Handler, TheLanguageGoesWithItsPackageOnlyWhenTheFileExists) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = QDir(folder.path()).filePath("lang_de.pkg");
  // Opening creates an empty file and the temporary object closes it at once. Only its existence
  // matters, not its content.
  QFile(file).open(QIODevice::WriteOnly);
  PackageHandler handler(connection());

  handler.package = file.toStdString();
  hostWrites(encode(makeMessage(LANG, QUERY)));
  AppCommMsg answer = parse(hostReadsFrame());
  EXPECT_EQ(answer.msgdata(), file.toStdString());

  // A path without a file is left out of the message, but the message itself is still sent. This
  // time it goes out unasked.
  handler.package = QDir(folder.path()).filePath("missing.pkg").toStdString();
  handler.SendLanguage();
  answer = parse(hostReadsFrame());
  EXPECT_EQ(answer.msgtype(), LANG);
  EXPECT_FALSE(answer.has_msgdata());
}

TEST_F(Handler, SendsCloseAndUserData) {
  BaseAppCommMsgHandler handler(connection());
  handler.SendClose();
  // The zero in the middle shows that the given length counts, not the end of a C string.
  handler.SendUserData("a\0b", 3);
  const AppCommMsg close = parse(hostReadsFrame());
  EXPECT_EQ(close.msgtype(), CLOSE);
  EXPECT_EQ(close.msgaction(), NOTIFY);
  EXPECT_FALSE(close.has_msgdata());
  const AppCommMsg user = parse(hostReadsFrame());
  EXPECT_EQ(user.msgtype(), USER);
  EXPECT_EQ(user.msgdata(), std::string("a\0b", 3));
}

TEST_F(Handler, TheHostLeavingClosesIt) {
  BaseAppCommMsgHandler handler(connection());
  SignalLog log(handler);
  host_->disconnectFromServer();
  ASSERT_TRUE(waitFor([&] { return !log.lines.empty(); }));
  EXPECT_EQ(log.lines, std::vector<std::string>{"closed"});
}

TEST_F(Handler, AttachesAndDetachesItself) {
  {
    BaseAppCommMsgHandler handler(connection());
    // The constructor registers the handler on the connection. The destructor must take it off
    // again, or the connection would deliver to a dead object.
    EXPECT_EQ(connection()->handler(), &handler);
  }
  EXPECT_EQ(connection()->handler(), nullptr);
}

TEST_F(Handler, OutlivesItsChannelSafely) {
  auto* handler = new BaseAppCommMsgHandler(connection());
  // The connection goes before its handler here. Release also sets channel_ to null, so TearDown
  // does not release the same channel twice.
  AppCommChannel::Release(channel_);
  EXPECT_EQ(handler->connection(), nullptr);
  handler->SendClose();  // nothing to send on
  // The destructor runs without a connection and must not try to detach from one.
  delete handler;
}

}  // namespace

namespace {

// The language query blocks until the host's first frame is handled; the host answers before the
// query here, so that nothing depends on how long a wait takes.
TEST_F(Handler, ALanguageQueryWaitsForTheAnswerAndHandsItOut) {
  BaseAppCommMsgHandler handler(connection());
  SignalLog log(handler);
  hostWrites(encode(makeMessage(LANG, NOTIFY, "zh_cn.qm")) +
             encode(makeMessage(USER, NOTIFY, "after")));
  handler.QueryLanguage(appcommtest::kPatienceMs);
  ASSERT_FALSE(log.lines.empty());
  // Only the first line is certain: whether "after" is also handled before the query returns is
  // left open.
  EXPECT_EQ(log.lines.front(), "language zh_cn.qm");
  // The query was sent although its answer was already on the way.
  const AppCommMsg query = parse(hostReadsFrame());
  EXPECT_EQ(query.msgtype(), LANG);
  EXPECT_EQ(query.msgaction(), QUERY);
}

TEST_F(Handler, ALanguageQueryToASilentHostEndsAfterItsWait) {
  BaseAppCommMsgHandler handler(connection());
  SignalLog log(handler);
  // One millisecond with no answer: the call returns without a signal, and the query has still
  // gone out.
  handler.QueryLanguage(1);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(parse(hostReadsFrame()).msgaction(), QUERY);
}

TEST_F(Handler, ALanguageQueryEndsWhenTheHostLeaves) {
  BaseAppCommMsgHandler handler(connection());
  SignalLog log(handler);
  host_->disconnectFromServer();
  handler.QueryLanguage(appcommtest::kPatienceMs);
  // The disconnection may be noticed during the query or after it, so the test waits for the
  // signal.
  ASSERT_TRUE(waitFor([&] { return !log.lines.empty(); }));
  EXPECT_EQ(log.lines.back(), "closed");
}

}  // namespace
