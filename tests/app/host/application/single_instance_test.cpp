// One copy of the program per user: a later copy hands its wish to the running one over the local
// channel and ends with -1. The other copies are real processes (support/copy_main.cpp) in this
// test's home; the records are also played straight onto the channel.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QSplashScreen>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/process_message.h"
#include "host/program_entry.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host_frame.h"

namespace {

using hosttest::HostFrame;
using hosttest::makeFile;
using hosttest::waitFor;

struct Warning {
  QString title;
  QString text;
};

// Collects the sibling-edition warnings in place of a user, while it lives.
class Warnings {
 public:
  Warnings() {
    TellurApplication::instance()->setWarningBox(
        [this](QWidget*, const QString& title, const QString& text) {
          shown.push_back({title, text});
        });
  }
  ~Warnings() { TellurApplication::instance()->setWarningBox(nullptr); }
  std::vector<Warning> shown;
};

const char kSiblingRunning[] = "Please quit Tellur Kinode when you need use Tellur Kinode Pro.";

// Another copy of the program, started in this test's home; it inherits the environment.
class Copy {
 public:
  explicit Copy(const QStringList& arguments = {}, const QString& folder = QString()) {
    process_.setProgram(TK_HOST_COPY);
    process_.setArguments(arguments);
    if (!folder.isEmpty()) process_.setWorkingDirectory(folder);
    process_.start();
  }
  ~Copy() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  // Waits for the copy to end while this process serves the channel; its exit code, or -100.
  int exitCode() {
    if (!waitFor([this] { return process_.state() == QProcess::NotRunning; })) return -100;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -100;
  }
  bool reportsRunning() {
    return waitFor([this] {
      output_ += process_.readAllStandardOutput();
      return output_.contains("running\n");
    });
  }
  QByteArray errorOutput() { return process_.readAllStandardError(); }
  // As a crash ends it: no clean-up of its own.
  void killHard() {
    process_.kill();
    process_.waitForFinished();
  }

 private:
  QProcess process_;
  QByteArray output_;
};

// A copy that exited with -1 reports 255 to its parent.
constexpr int kRefused = 255;

// A connection to the running copy's channel, as another copy or a companion makes one.
class Client {
 public:
  Client() {
    socket_.connectToServer(TellurApplication::serverPath());
    connected_ = socket_.waitForConnected(5000);
  }
  bool connected() const { return connected_; }
  void send(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.waitForBytesWritten(5000);
  }
  bool droppedByTheServer() {
    return waitFor([this] { return socket_.state() == QLocalSocket::UnconnectedState; });
  }
  void disconnect() { socket_.disconnectFromServer(); }

 private:
  QLocalSocket socket_;
  bool connected_ = false;
};

QByteArray record(std::uint32_t kind, std::uint32_t size, const QByteArray& body) {
  QByteArray bytes("TMSG");
  char number[4];
  qToLittleEndian(kind, number);
  bytes.append(number, 4);
  qToLittleEndian(size, number);
  bytes.append(number, 4);
  return bytes + body;
}

QByteArray introduction(const QString& name) { return makeTextMessage("Self Introduction ", name); }

TEST(SingleInstance, ALaterCopyWithoutAPathRaisesTheFirstAndEnds) {
  HostFrame frame;
  frame.window()->showMinimized();
  ASSERT_TRUE(frame.window()->isMinimized());
  Copy copy;
  EXPECT_EQ(copy.exitCode(), kRefused);
  EXPECT_TRUE(waitFor([&frame] { return !frame.window()->isMinimized(); }))
      << "restored from its minimised state";
  EXPECT_TRUE(frame.window()->isVisible());
  EXPECT_TRUE(frame.boxes().empty());
}

TEST(SingleInstance, ALaterCopyHandsItsRecordingOverByItsFullPath) {
  HostFrame frame;
  makeFile(frame.scratch(), "take.raw");
  const std::string path =
      QFileInfo(frame.scratch().filePath("take.raw")).absoluteFilePath().toStdString();
  frame.window()->showMinimized();
  Copy copy({"take.raw"}, frame.scratch().path());  // relative to the copy's own folder
  EXPECT_EQ(copy.exitCode(), kRefused);
  auto& calls = frame.backend().calls;
  EXPECT_TRUE(waitFor([&calls, &path] { return calls.back() == "openRecording " + path; }));
  EXPECT_TRUE(frame.window()->isMinimized()) << "opening does not raise the window";
  EXPECT_TRUE(frame.boxes().empty()) << "nothing runs: no question";
}

TEST(SingleInstance, AnOpenRecordAsksByTheRunningMode) {
  HostFrame frame;
  const QString devices =
      "There are devices connected, these devices will be sleeped before file open, continue "
      "anyway?";
  const QString file = "A file has been opened, close this opened file and continue?";
  const struct {
    int mode;
    QString question;  // none asked when empty
    int answer;
    bool opens;
  } cases[] = {
      {0, {}, 0, true},
      {1, devices, QMessageBox::Yes, true},
      {1, devices, QMessageBox::No, false},
      {2, file, QMessageBox::Yes, true},
      {2, file, QMessageBox::No, false},
      {3, file, QMessageBox::Yes, true},
      {3, file, QMessageBox::No, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const QString take = makeFile(frame.scratch(), QString("take%1.raw").arg(n++));
    frame.backend().mode = c.mode;
    if (!c.question.isEmpty()) frame.answer(c.answer);
    const size_t boxes = frame.boxes().size();
    Client client;
    ASSERT_TRUE(client.connected());
    // A companion's introduction behind the record tells when the record has been handled.
    const QString name = QString("peer%1").arg(n);
    client.send(makeOpenMessage(take) + introduction(name));
    ASSERT_TRUE(waitFor([&frame, &name] { return frame.app()->peerNames().contains(name); }));
    const auto& calls = frame.backend().calls;
    const bool opened = calls.back() == "openRecording " + take.toStdString();
    EXPECT_EQ(opened, c.opens) << "mode " << c.mode << " answer " << c.answer;
    if (c.question.isEmpty()) {
      EXPECT_EQ(frame.boxes().size(), boxes);
    } else {
      ASSERT_EQ(frame.boxes().size(), boxes + 1);
      EXPECT_EQ(frame.boxes().back().text, c.question);
      EXPECT_EQ(frame.boxes().back().title, "Question");
    }
  }
}

// A later copy sends its wish and ends at once: it may be gone while the question it raised is
// still open. Its connection then lives until the record's handling is over.
TEST(SingleInstance, ACopyThatEndsDuringItsQuestionLeavesNothingBehind) {
  HostFrame frame;
  frame.backend().mode = 1;
  const QString take = makeFile(frame.scratch(), "take.raw");
  auto client = std::make_unique<Client>();
  ASSERT_TRUE(client->connected());
  // The question box's own event loop, in which the copy ends and its connection closes.
  bool asked = false;
  int alive = -1;  // connections left when the copy has gone and the box is still open
  frame.app()->guiManager()->setModalRunner([&](QDialog&) {
    asked = true;
    client.reset();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &frame, &alive] {
      for (QLocalSocket* socket : frame.app()->findChildren<QLocalSocket*>()) {
        if (socket->state() != QLocalSocket::UnconnectedState) return;
      }
      // The box stays open a while longer: what was left to delete goes now.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      alive = static_cast<int>(frame.app()->findChildren<QLocalSocket*>().size());
      loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return static_cast<int>(QMessageBox::Yes);
  });
  client->send(makeOpenMessage(take));
  ASSERT_TRUE(hosttest::waitFor([&asked] { return asked; }));
  // Deleted there, the connection would be gone under the signal that is still delivering it.
  EXPECT_EQ(alive, 1);
  ASSERT_TRUE(hosttest::waitFor([&frame, &take] {
    return frame.backend().calls.back() == "openRecording " + take.toStdString();
  }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frame.app()->findChildren<QLocalSocket*>().isEmpty());
}

// Collects the debug lines while it lives.
class DebugLines {
 public:
  DebugLines() { previous_ = qInstallMessageHandler(&DebugLines::collect); }
  ~DebugLines() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList collected;
    return collected;
  }

 private:
  static void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg) lines() << text;
  }
  QtMessageHandler previous_;
};

// Each case plays bytes onto one fresh connection. A companion's introduction written behind them
// shows that the bytes before it were read and handled; a connection that sends no record is
// dropped. The program stays up throughout.
TEST(SingleInstance, TheChannelReadsWholeRecordsAndDropsWhatIsNone) {
  HostFrame frame;
  Warnings warnings;
  DebugLines debug;
  const QString take = makeFile(frame.scratch(), "take.raw");
  const QByteArray active = makeActiveMessage();
  enum Outcome { kNothing, kActivated, kActivatedAndOpened, kWarned, kDropped };
  enum Delivery { kOneWrite, kTwoWrites, kThenClose };
  const struct {
    const char* name;
    QByteArray bytes;
    Delivery delivery;
    Outcome outcome;
  } cases[] = {
      {"Active in two writes", active, kTwoWrites, kActivated},
      {"two records in one write", active + makeOpenMessage(take), kOneWrite, kActivatedAndOpened},
      {"11 bytes", active.left(11), kThenClose, kNothing},
      {"no NUL", record(1, 19, "Active!"), kOneWrite, kDropped},
      {"size 0", record(1, 0, "Active") + '\0', kOneWrite, kDropped},
      {"size 1 GiB", record(1, 1u << 30, "Active") + '\0', kOneWrite, kDropped},
      {"the header alone", record(1, 12, {}), kOneWrite, kDropped},
      {"another magic", "XMSG" + active.mid(4), kOneWrite, kDropped},
      {"kind 0", record(0, 19, "Active") + '\0', kOneWrite, kWarned},
      {"kind 7", record(7, 19, "Active") + '\0', kOneWrite, kNothing},
      {"Open without its blank", makeTextMessage("Open", take), kOneWrite, kNothing},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame.window()->showMinimized();
    const size_t calls = frame.backend().calls.size();
    warnings.shown.clear();
    DebugLines::lines().clear();
    const QString name = QString("peer%1").arg(n++);
    const auto introduced = [&frame](const QString& peer) {
      return waitFor([&frame, peer] { return frame.app()->peerNames().contains(peer); });
    };
    Client client;
    ASSERT_TRUE(client.connected());
    switch (c.delivery) {
      case kOneWrite:
        client.send(c.bytes + (c.outcome == kDropped ? QByteArray() : introduction(name)));
        if (c.outcome == kDropped) {
          EXPECT_TRUE(client.droppedByTheServer());
        } else {
          ASSERT_TRUE(introduced(name));
        }
        break;
      case kTwoWrites:
        // The first part arrives behind an introduction, so its reading is seen.
        client.send(introduction(name) + c.bytes.left(9));
        ASSERT_TRUE(introduced(name));
        EXPECT_TRUE(frame.window()->isMinimized()) << "half a record does nothing yet";
        client.send(c.bytes.mid(9) + introduction(name + "+"));
        ASSERT_TRUE(introduced(name + "+"));
        break;
      case kThenClose: {
        client.send(c.bytes);
        client.disconnect();
        Client next;
        next.send(introduction(name));
        ASSERT_TRUE(introduced(name));
        break;
      }
    }
    const bool activated = !frame.window()->isMinimized();
    const bool opened = frame.backend().calls.size() > calls &&
                        frame.backend().calls.back() == "openRecording " + take.toStdString();
    EXPECT_EQ(activated,
              c.outcome == kActivated || c.outcome == kActivatedAndOpened || c.outcome == kWarned);
    EXPECT_EQ(opened, c.outcome == kActivatedAndOpened);
    if (c.outcome == kWarned) {
      ASSERT_EQ(warnings.shown.size(), 1u);
      EXPECT_EQ(warnings.shown[0].title, "Tellur Kinode Pro");
      EXPECT_EQ(warnings.shown[0].text,
                "Please quit Tellur Kinode Pro when you need use Tellur Kinode.");
    } else {
      EXPECT_TRUE(warnings.shown.empty());
    }
    if (std::string(c.name) == "Open without its blank") {
      EXPECT_TRUE(DebugLines::lines().contains("Open" + take)) << "written as a debug line";
    }
  }
  EXPECT_TRUE(frame.boxes().empty());
}

TEST(SingleInstance, AnIntroducedPeerIsForgottenWhenItGoes) {
  HostFrame frame;
  {
    Client client;
    client.send(introduction("p"));
    ASSERT_TRUE(waitFor([&frame] { return frame.app()->peerNames() == QStringList{"p"}; }));
    EXPECT_EQ(frame.app()->peerConnectionCount(), 1);
    client.disconnect();
  }
  EXPECT_TRUE(waitFor([&frame] {
    return frame.app()->peerNames().isEmpty() && frame.app()->peerConnectionCount() == 0;
  }));
}

TEST(SingleInstance, ACopyThatCrashedDoesNotBlockTheNextStart) {
  hosttest::resetSettingsStore();
  Copy first;
  ASSERT_TRUE(first.reportsRunning()) << first.errorOutput().toStdString();
  first.killHard();
  ASSERT_TRUE(QFileInfo::exists(QDir(TellurApplication::runtimeFolder()).filePath("TellurPro")))
      << "the dead copy's lock is still there";
  Copy next;
  EXPECT_TRUE(next.reportsRunning()) << next.errorOutput().toStdString();
}

// The program's life on this test's application object, as main runs it.
int runProgram(std::unique_ptr<hosttest::RecordingBackend> backend) {
  TellurApplication* app = TellurApplication::instance();
  hosttest::resetSettingsStore();
  app->setBackend(std::move(backend));
  const int result = runTellurKinodePro(*app);
  app->setBackend(nullptr);
  return result;
}

TEST(SingleInstance, TheSiblingEditionsLockStopsTheStart) {
  QLockFile sibling(QDir(TellurApplication::runtimeFolder()).filePath("Tellur"));
  ASSERT_TRUE(sibling.tryLock(0));
  Warnings warnings;
  EXPECT_EQ(runProgram(std::make_unique<hosttest::RecordingBackend>()), -1);
  ASSERT_EQ(warnings.shown.size(), 1u);
  EXPECT_EQ(warnings.shown[0].title, "Tellur Kinode Pro");
  EXPECT_EQ(warnings.shown[0].text, kSiblingRunning);
  QLockFile own(QDir(TellurApplication::runtimeFolder()).filePath("TellurPro"));
  EXPECT_TRUE(own.tryLock(0)) << "the refused copy let its own lock go";
}

TEST(SingleInstance, TheSiblingEditionsServerStopsTheStartAndHearsTheWish) {
  const QString path = TellurApplication::serverPath();
  QLocalServer::removeServer(path);
  QLocalServer sibling;
  ASSERT_TRUE(sibling.listen(path));
  Warnings warnings;
  EXPECT_EQ(runProgram(std::make_unique<hosttest::RecordingBackend>()), -1);
  ASSERT_EQ(warnings.shown.size(), 1u);
  EXPECT_EQ(warnings.shown[0].text, kSiblingRunning);
  ASSERT_TRUE(waitFor([&sibling] { return sibling.hasPendingConnections(); }));
  QLocalSocket* wish = sibling.nextPendingConnection();
  ASSERT_TRUE(waitFor([wish] { return wish->bytesAvailable() >= 19; }));
  EXPECT_EQ(wish->readAll(), makeActiveMessage());
}

TEST(SingleInstance, ARefusedCheckCreatesNothing) {
  // This edition's lock held by a copy that serves nothing: the start ends in silence.
  QLockFile held(QDir(TellurApplication::runtimeFolder()).filePath("TellurPro"));
  ASSERT_TRUE(held.tryLock(0));
  Warnings warnings;
  auto backend = std::make_unique<hosttest::RecordingBackend>();
  const std::vector<std::string>* calls = &backend->calls;
  TellurApplication* app = TellurApplication::instance();
  hosttest::resetSettingsStore();
  app->setBackend(std::move(backend));
  EXPECT_FALSE(app->Initialize());
  EXPECT_TRUE(calls->empty()) << "the solver was not created";
  EXPECT_EQ(app->splashScreen(), nullptr);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    EXPECT_EQ(qobject_cast<QSplashScreen*>(widget), nullptr);
  }
  EXPECT_EQ(app->framework(), nullptr);
  EXPECT_EQ(app->recentRecorder(), nullptr);
  EXPECT_EQ(app->languageManager(), nullptr);
  EXPECT_EQ(app->appCommChannel(), nullptr);
  EXPECT_TRUE(warnings.shown.empty());
  app->setBackend(nullptr);
}

TEST(SingleInstance, TheChannelIsItsUsersOnly) {
  HostFrame frame;
  const QString path = TellurApplication::serverPath();
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions());
  if (geteuid() != 0) return;  // another user can be played only by root

  // The folders on the way let anyone through for a moment, so that only the socket's own mode
  // stands in the way; a child under another user tries to connect.
  std::vector<std::pair<QString, QFile::Permissions>> opened;
  for (QString folder = QFileInfo(path).path(); folder != QDir::tempPath() && folder != "/";
       folder = QFileInfo(folder).path()) {
    opened.emplace_back(folder, QFile::permissions(folder));
    QFile::setPermissions(folder, opened.back().second | QFile::ExeOther);
  }
  const QByteArray native = QFile::encodeName(path);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    struct stat info;
    if (stat(native.constData(), &info) != 0) _exit(2);  // the folders did not let it through
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
    const int result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    _exit(result != 0 && errno == EACCES ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  for (const auto& folder : opened) QFile::setPermissions(folder.first, folder.second);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: connected; 2: could not reach it; 3: no other user";
}

}  // namespace
