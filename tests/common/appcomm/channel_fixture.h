// A channel connected as a companion to a local server of the test, which plays the host: the test
// writes raw bytes on the host's end and reads what the channel sends.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_comm_msg.pb.h"
#include "appcomm/app_comm_channel.h"
#include "appcomm/app_comm_frame.h"

namespace appcommtest {

// Waits are generous: they end as soon as the condition holds.
constexpr int kPatienceMs = 20000;

inline bool waitFor(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, kPatienceMs);
}

// Sets LocalServerName for the test's lifetime, or removes it, and restores it afterwards.
class ServerVariable {
 public:
  explicit ServerVariable(const QByteArray* value) {
    if (had_) saved_ = qgetenv("LocalServerName");
    if (value) {
      qputenv("LocalServerName", *value);
    } else {
      qunsetenv("LocalServerName");
    }
  }
  ~ServerVariable() {
    if (had_) {
      qputenv("LocalServerName", saved_);
    } else {
      qunsetenv("LocalServerName");
    }
  }

 private:
  bool had_ = qEnvironmentVariableIsSet("LocalServerName");
  QByteArray saved_;
};

// Records what a connection delivers.
struct RecordingHandler : AppCommChannel::MsgHandler {
  void OnDisconnected() override { ++disconnects; }
  void OnMessage(const char* data, unsigned length) override {
    messages.emplace_back(data, length);
    if (onMessage) onMessage();
  }
  std::vector<std::string> messages;
  int disconnects = 0;
  std::function<void()> onMessage;
};

// Partial: a test may leave out a required field.
inline QByteArray encode(const AppCommMsg& message) {
  const std::string bytes = message.SerializePartialAsString();
  return appcomm::encodeFrame(bytes.data(), static_cast<unsigned>(bytes.size()));
}

inline AppCommMsg makeMessage(MsgType type, MsgAction action, const char* data = nullptr) {
  AppCommMsg message;
  message.set_msgtype(type);
  message.set_msgaction(action);
  if (data) message.set_msgdata(data);
  return message;
}

class HostPair : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    hostName_ = QString("tk-appcomm-test-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(++counter)
                    .toLocal8Bit();
    QLocalServer::removeServer(hostName_);
    ASSERT_TRUE(server_.listen(QString::fromLocal8Bit(hostName_)));
    variable_ = std::make_unique<ServerVariable>(&hostName_);
    AppCommChannel::Create(channel_);
    ASSERT_TRUE(channel_->ConnectToHost("TK_TEST_COMPANION", false));
    ASSERT_NE(channel_->hostConnection(), nullptr);
    ASSERT_TRUE(server_.waitForNewConnection(kPatienceMs));
    host_ = server_.nextPendingConnection();
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    AppCommChannel::Release(channel_);
    variable_.reset();
  }

  AppCommChannel::Connection* connection() const { return channel_->hostConnection(); }

  // Writes bytes on the host's end as one write.
  void hostWrites(const QByteArray& bytes) {
    host_->write(bytes);
    ASSERT_TRUE(host_->waitForBytesWritten(kPatienceMs));
  }

  // The next frame's payload that the channel sent to the host.
  QByteArray hostReadsFrame() {
    QByteArray payload;
    const bool got = waitFor([&] {
      if (host_->bytesAvailable() > 0) hostReader_.append(host_->readAll());
      return hostReader_.next(payload) == AppCommFrameReader::Next::kFrame;
    });
    EXPECT_TRUE(got) << "no frame reached the host";
    return payload;
  }

  QByteArray hostName_;
  QLocalServer server_;
  std::unique_ptr<ServerVariable> variable_;
  AppCommChannel* channel_ = nullptr;
  QLocalSocket* host_ = nullptr;  // owned by the server
  AppCommFrameReader hostReader_;
};

}  // namespace appcommtest
