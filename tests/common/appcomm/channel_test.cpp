/*
 * Drives a channel through connecting, naming, sending, receiving and losing its host. The plain
 * tests create and release their own channel and set LocalServerName first, since that variable
 * decides whether there is a host to connect to. The HostPair tests start with a connected channel
 * and act as the host through raw bytes. Delivery depends on the event loop, so they wait for a
 * handler's records before they compare them.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include "channel_fixture.h"

namespace {

using appcommtest::HostPair;
using appcommtest::RecordingHandler;
using appcommtest::ServerVariable;
using appcommtest::waitFor;

TEST(AppCommChannel, WithoutAHostTheResultIsStandaloneOk) {
  ServerVariable none(nullptr);
  for (bool standaloneOk : {true, false}) {
    AppCommChannel* channel = nullptr;
    AppCommChannel::Create(channel);
    EXPECT_EQ(channel->ConnectToHost("TK_TEST", standaloneOk), standaloneOk);
    EXPECT_EQ(channel->hostConnection(), nullptr);
    EXPECT_TRUE(channel->childConnections().empty());
    AppCommChannel::Release(channel);
    // Release takes the pointer by reference and sets it to null.
    EXPECT_EQ(channel, nullptr);
  }
}

TEST(AppCommChannel, AHostThatDoesNotListenFailsTheConnect) {
  const QByteArray missing =
      "tk-appcomm-test-nobody-listens-" + QByteArray::number(QCoreApplication::applicationPid());
  ServerVariable variable(&missing);
  AppCommChannel* channel = nullptr;
  AppCommChannel::Create(channel);
  // Accepting standalone does not help here: it covers an absent host name, not a named host that
  // cannot be reached.
  EXPECT_FALSE(channel->ConnectToHost("TK_TEST", true));
  EXPECT_EQ(channel->hostConnection(), nullptr);
  AppCommChannel::Release(channel);
}

TEST(AppCommChannel, TheListenNameCarriesTheProcessId) {
  ServerVariable none(nullptr);
  AppCommChannel* channel = nullptr;
  AppCommChannel::Create(channel);
  EXPECT_EQ(channel->listenName(), QString());
  // The listen name stays empty until ConnectToHost supplies its prefix, so a child cannot be
  // started earlier.
  EXPECT_EQ(channel->StartChild("anything"), nullptr) << "no name to listen under";
  channel->ConnectToHost("ORVANE_TELLUR_KINODE_NODE_SVR", true);
  EXPECT_EQ(channel->listenName(),
            QString("ORVANE_TELLUR_KINODE_NODE_SVR_%1").arg(QCoreApplication::applicationPid()));
  AppCommChannel::Release(channel);
}

TEST_F(HostPair, FramesArriveInOrderWhateverThePieces) {
  RecordingHandler handler;
  connection()->SetHandler(&handler);
  const QByteArray one = appcomm::encodeFrame("one", 3);
  const QByteArray two = appcomm::encodeFrame("two", 3);
  hostWrites("noise" + one + two);
  ASSERT_TRUE(waitFor([&] { return handler.messages.size() == 2; }));
  const QByteArray three = appcomm::encodeFrame("three", 5);
  // Thirteen writes of one byte each: four of marker, four of length and five of payload.
  for (int i = 0; i < three.size(); ++i) hostWrites(three.mid(i, 1));
  ASSERT_TRUE(waitFor([&] { return handler.messages.size() == 3; }));
  EXPECT_EQ(handler.messages, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(handler.disconnects, 0);
}

TEST_F(HostPair, SendWritesOneFrame) {
  connection()->Send("payload", 7);
  // An empty payload still goes out as a frame, a bare header of eight bytes.
  connection()->Send("", 0);
  EXPECT_EQ(hostReadsFrame(), QByteArray("payload"));
  EXPECT_EQ(hostReadsFrame(), QByteArray());
}

TEST_F(HostPair, TheHostLeavingDisconnectsOnce) {
  RecordingHandler handler;
  connection()->SetHandler(&handler);
  host_->disconnectFromServer();
  ASSERT_TRUE(waitFor([&] { return handler.disconnects > 0; }));
  EXPECT_FALSE(connection()->isConnected());
  connection()->Send("nobody hears", 12);  // nothing to write on, nothing happens
  // Gives a second disconnect notice the chance to arrive before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(handler.disconnects, 1);
}

TEST_F(HostPair, AnOversizedFrameDropsTheConnection) {
  RecordingHandler handler;
  connection()->SetHandler(&handler);
  // The size is given because the literal holds zero bytes. Read as little-endian, the length is
  // 0x01000001.
  QByteArray header("AAAA\x01\x00\x00\x01", 8);  // 16 MiB + 1
  hostWrites(appcomm::encodeFrame("before", 6) + header + QByteArray(1000, 'x'));
  ASSERT_TRUE(waitFor([&] { return handler.disconnects > 0; }));
  EXPECT_EQ(handler.messages, std::vector<std::string>{"before"});
  EXPECT_EQ(handler.disconnects, 1);
  EXPECT_FALSE(connection()->isConnected());
  EXPECT_TRUE(waitFor([&] { return host_->state() == QLocalSocket::UnconnectedState; }))
      << "the host sees the connection end";
}

}  // namespace
