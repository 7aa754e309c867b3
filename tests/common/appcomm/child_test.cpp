/*
 * Starts real child processes from a channel that has no host itself, and follows them from launch
 * through the exchange of messages to their end. StartChild opens a listening socket, passes its
 * name to the child in LocalServerName and returns a connection once the child has connected, or
 * null when it does not. The tests then attach a message handler to that connection and watch its
 * signals. Small shell scripts stand in for the companion where a failing child or a look at the
 * socket is needed.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appcomm/base_app_comm_msg_handler.h"
#include "channel_fixture.h"

namespace {

using appcommtest::ServerVariable;
using appcommtest::waitFor;

// A channel that starts children, as the application's own does.
class Parent : public ::testing::Test {
 protected:
  void SetUp() override {
    AppCommChannel::Create(channel_);
    // This connects to nothing, but it gives the channel the listen name that StartChild and
    // socketPath need.
    ASSERT_TRUE(channel_->ConnectToHost("TK_TEST_HOST", true));
  }
  void TearDown() override { AppCommChannel::Release(channel_); }

  // Where the listening socket lies while the channel listens.
  QString socketPath() const { return QDir(QDir::tempPath()).filePath(channel_->listenName()); }

  // As a member it is built before SetUp runs, so the variable is already gone when the channel
  // looks for a host.
  ServerVariable noHost_{nullptr};
  AppCommChannel* channel_ = nullptr;
};

// The user data a handler received, in order; "closed" for its Closed signal.
struct Received {
  // The lambdas keep a pointer to this object and stay connected as long as the handler lives, so
  // it must not be moved or copied, and no signal may come after it is gone.
  explicit Received(BaseAppCommMsgHandler& handler) {
    QObject::connect(&handler, &BaseAppCommMsgHandler::UserDataArrived,
                     [this](const char* data, int size) { lines.emplace_back(data, size); });
    QObject::connect(&handler, &BaseAppCommMsgHandler::Closed,
                     [this] { lines.push_back("closed"); });
  }
  bool has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::vector<std::string> lines;
};

TEST_F(Parent, TheCompanionConnectsAndExchangesUserDataAndClose) {
  AppCommChannel::Connection* connection = channel_->StartChild(TK_APP_COMPANION);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(channel_->childConnections(), std::vector<AppCommChannel::Connection*>{connection});
  EXPECT_FALSE(QFileInfo::exists(socketPath())) << "the server listens only for the hand-shake";

  BaseAppCommMsgHandler handler(connection);
  Received received(handler);
  // The companion greets without being asked, so its greeting also shows that the path from child
  // to parent works.
  ASSERT_TRUE(waitFor([&] { return received.has("hello"); }));
  handler.SendUserData("ping", 4);
  ASSERT_TRUE(waitFor([&] { return received.has("ping"); }));
  handler.SendUserData("close", 5);
  // Waiting for "closed" would be too early: the notice arrives first and the disconnection adds
  // the second entry.
  ASSERT_TRUE(waitFor([&] { return !connection->isConnected(); }))
      << "the companion ends after its close notice";
  // Its close notice, then its disconnection.
  EXPECT_EQ(received.lines, (std::vector<std::string>{"hello", "ping", "closed", "closed"}));
}

TEST_F(Parent, TheCompanionEndsOnTheHostsClose) {
  AppCommChannel::Connection* connection = channel_->StartChild(TK_APP_COMPANION);
  ASSERT_NE(connection, nullptr);
  BaseAppCommMsgHandler handler(connection);
  Received received(handler);
  handler.SendClose();
  // Only the presence of "closed" is checked, because the greeting may or may not have been
  // delivered before it.
  ASSERT_TRUE(waitFor([&] { return received.has("closed"); }));
  EXPECT_FALSE(connection->isConnected()) << "it disconnected, no close notice came back";
}

TEST_F(Parent, AChildThatDoesNotStartOrConnectGivesNull) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString silent = QDir(folder.path()).filePath("silent");
  {
    // The inner scope closes the script before it is started; Linux refuses to execute a file that
    // is still open for writing.
    QFile script(silent);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 0\n");
  }
  QFile::setPermissions(silent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The first path cannot be started at all. The second starts and exits with success, so the wait
  // for a connection has to notice the child's end too.
  EXPECT_EQ(channel_->StartChild(QDir(folder.path()).filePath("missing").toStdString()), nullptr);
  EXPECT_EQ(channel_->StartChild(silent.toStdString()), nullptr) << "ended without connecting";
  EXPECT_TRUE(channel_->childConnections().empty());
  EXPECT_FALSE(QFileInfo::exists(socketPath()));
}

TEST_F(Parent, AStaleSocketIsReplaced) {
  // An ordinary file takes the socket's path, as a leftover would, and listening on that path
  // fails unless the file is removed first.
  QFile stale(socketPath());
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  AppCommChannel::Connection* connection = channel_->StartChild(TK_APP_COMPANION);
  ASSERT_NE(connection, nullptr);
  BaseAppCommMsgHandler handler(connection);
  handler.SendClose();
}

// The child is a script that looks at the listening socket before it starts the companion: its
// mode, and (when the test runs as root and can act as another user) whether the user "nobody"
// can connect to it.
TEST_F(Parent, TheSocketIsClosedToOtherUsers) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ExeGroup | QFile::ExeOther);
  const QString report = QDir(folder.path()).filePath("report");
  const QString probe = QDir(folder.path()).filePath("probe");
  // Acting as another user needs root and both tools. Without them the script skips the attempt
  // and only the socket's mode is tested.
  const bool asOther = ::geteuid() == 0 && QFileInfo::exists("/usr/bin/setpriv") &&
                       QFileInfo::exists("/usr/bin/socat");
  {
    QFile script(probe);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The arguments fill the report path, the flag and the companion's path. The %a for stat is
    // left alone, since QString::arg replaces only numbered places. The final exec turns the shell
    // into the companion, which keeps the environment and so finds the socket.
    script.write(
        QString("#!/bin/sh\n"
                "socket=\"${TMPDIR:-/tmp}/$LocalServerName\"\n"
                "stat -c %a \"$socket\" > '%1'\n"
                "if [ %2 = 1 ]; then\n"
                "  if setpriv --reuid=65534 --regid=65534 --clear-groups \\\n"
                "     socat -u OPEN:/dev/null UNIX-CONNECT:\"$socket\" 2>/dev/null;\n"
                "  then echo other-connected >> '%1'; else echo other-refused >> '%1'; fi\n"
                "fi\n"
                "exec '%3'\n")
            .arg(report)
            .arg(asOther ? 1 : 0)
            .arg(TK_APP_COMPANION)
            .toLocal8Bit());
  }
  QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  AppCommChannel::Connection* connection = channel_->StartChild(probe.toStdString());
  ASSERT_NE(connection, nullptr);
  BaseAppCommMsgHandler handler(connection);
  Received received(handler);
  ASSERT_TRUE(waitFor([&] { return received.has("hello"); })) << "the companion came through";
  handler.SendClose();

  // The script writes its report before it becomes the companion, so after the greeting the report
  // is complete.
  QFile file(report);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines[0], "700") << "owner only";
  if (asOther) {
    // One line for the mode and one for the attempt, once the final line feed is trimmed.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "other-refused");
  }
}

}  // namespace
