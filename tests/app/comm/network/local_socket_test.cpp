// Local-socket pairs without a dispatcher: packets keep the writer's units, a short read leaves
// the rest in front of the next packet, a closed partner drops what is written, there is no pair
// without a server, both ends of a pair close at once from two threads, and a writer that outruns
// the reader pushes the oldest packets out, counted up to the reception statistics.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "packet_encoder/packet_encoder.h"
#include "tlcore/comm/network/local_socket.h"
#include "tlcore/comm/network/local_socket_device.h"
#include "tlcore/comm/protocol/tamber_protocol.h"

namespace {

using tlcore::comm::internal::LLocalServer;
using tlcore::comm::internal::LLocalSocket;
using tlcore::comm::internal::LocalSocketDevice;

// The process's server for one test, made and removed on the test's thread.
class LocalSocketPair : public ::testing::Test {
 protected:
  // Pair() and LocalSocketDevice are handed no server: ConnectToServer() takes no argument and
  // finds the one made here. It must therefore exist before a test body runs, and a failed
  // assertion here keeps the body from running at all.
  void SetUp() override {
    server = LLocalServer::Create();
    ASSERT_NE(server, nullptr);
  }
  // Unregistering comes before the delete, so that the process's server is never a deleted object.
  // The test without a server relies on this too: it asserts that Instance() is null.
  void TearDown() override {
    LLocalServer::Unregister();
    delete server;
  }
  // A linked pair: the client's end and the server's end.
  std::pair<std::unique_ptr<LLocalSocket>, std::unique_ptr<LLocalSocket>> Pair() {
    auto client = std::make_unique<LLocalSocket>();
    EXPECT_TRUE(client->ConnectToServer());
    // The end is taken right after the connect, so with nothing else pending it is this client's
    // partner. The caller owns both ends, and tests check `peer` because it would be null if the
    // connect had failed.
    return {std::move(client), std::unique_ptr<LLocalSocket>(server->nextPendingConnection())};
  }
  // Calls readData() itself, so no read buffer of QIODevice stands between the test and the queued
  // packets. A result of 0 becomes an empty string; the cast to an unsigned length makes this fit
  // only for reads that return 0 or more.
  std::string Read(LLocalSocket& socket, int maximum) {
    std::vector<char> buffer(static_cast<std::size_t>(maximum));
    const qint64 n = socket.readData(buffer.data(), maximum);
    return std::string(buffer.data(), static_cast<std::size_t>(n));
  }

  LLocalServer* server = nullptr;
};

TEST_F(LocalSocketPair, PacketsKeepTheUnitsTheyWereWrittenIn) {
  auto [client, peer] = Pair();
  ASSERT_TRUE(peer);
  // Pair() has already taken the single pending end, so nothing is left to hand out.
  EXPECT_EQ(server->nextPendingConnection(), nullptr);
  EXPECT_TRUE(client->IsConnected());
  EXPECT_TRUE(peer->IsConnected());
  EXPECT_EQ(client->Write("abc", 3), 3);
  EXPECT_EQ(client->Write("defgh", 5), 5);
  EXPECT_EQ(client->Write("", 0), 0) << "no empty packets";
  // The size is that of the front packet alone, 3, while bytesAvailable() sums the queue: 3 + 5 =
  // 8.
  EXPECT_EQ(peer->NextPacketSize(), 3);
  EXPECT_EQ(peer->bytesAvailable(), 8);
  EXPECT_EQ(peer->ReadPacket(), QByteArray("abc"));
  EXPECT_EQ(Read(*peer, 100), "defgh");
  // Zero is the answer for an empty queue, which is why a queued empty packet could not be told
  // apart from no packet.
  EXPECT_EQ(peer->NextPacketSize(), 0);
  EXPECT_EQ(Read(*peer, 100), "");
  EXPECT_TRUE(peer->ReadPacket().isEmpty());
  // And the other way, through QIODevice's own write.
  EXPECT_EQ(peer->write("xy", 2), 2);
  EXPECT_EQ(client->ReadPacket(), QByteArray("xy"));
}

// Reading 4 of "abcdef" leaves "ef", which joins "XY" as "efXY". In the third case "f" joins only
// "XY" and "Z" keeps its own unit. A read that ends exactly at a packet's end, as in the last
// case, leaves nothing to join.
TEST_F(LocalSocketPair, AShortReadLeavesTheRestInFrontJoinedWithTheNextPacket) {
  struct Case {
    std::vector<std::string> packets;
    int maximum;
    std::string read;
    std::vector<std::string> left;
  } const cases[] = {
      {{"abcdef", "XY"}, 4, "abcd", {"efXY"}},
      {{"abcdef"}, 4, "abcd", {"ef"}},
      {{"abcdef", "XY", "Z"}, 5, "abcde", {"fXY", "Z"}},
      {{"abcd", "XY"}, 4, "abcd", {"XY"}},
  };
  for (const Case& c : cases) {
    auto [client, peer] = Pair();
    for (const std::string& p : c.packets)
      ASSERT_EQ(client->Write(p.data(), static_cast<int>(p.size())), static_cast<int>(p.size()));
    EXPECT_EQ(Read(*peer, c.maximum), c.read);
    // Draining packet by packet compares the boundaries as well as the bytes: "fXYZ" in one piece
    // would fail the third case.
    std::vector<std::string> left;
    while (peer->NextPacketSize() > 0) left.push_back(peer->ReadPacket().toStdString());
    EXPECT_EQ(left, c.left) << c.read;
  }
}

// One close ends the link for both sides. Writes in either direction then report 0 bytes, not an
// error value, and nothing reaches the closed end's queue.
TEST_F(LocalSocketPair, AWriteAfterThePartnerClosedIsDropped) {
  auto [client, peer] = Pair();
  peer->close();
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(client->Write("lost", 4), 0);
  EXPECT_EQ(peer->NextPacketSize(), 0);
  EXPECT_EQ(peer->Write("back", 4), 0);
}

TEST_F(LocalSocketPair, AWaitReturnsOnceTheWriterSignals) {
  auto [client, peer] = Pair();
  EXPECT_FALSE(peer->waitForReadyRead(0));
  std::atomic<bool> waiting{false};
  // The raw pointer is captured by name because a structured binding such as `client` cannot be
  // captured directly in C++17. The flag holds the write back until the main thread is about to
  // wait; whether the packet lands just before or during the wait, the wait must return true.
  std::thread writer([&, c = client.get()] {
    while (!waiting.load()) std::this_thread::yield();
    c->Write("now", 3);
  });
  waiting = true;
  // Generous: it returns as soon as the packet is written.
  EXPECT_TRUE(peer->waitForReadyRead(30000));
  // The wait above is an EXPECT so that this join is reached even when it fails: leaving the scope
  // with a joinable thread would end the process. Joining also keeps the sockets alive while the
  // writer uses them.
  writer.join();
  EXPECT_EQ(peer->ReadPacket(), QByteArray("now"));
}

TEST_F(LocalSocketPair, ConnectingTwiceAndTheServersOwnPendingEndsAreHandled) {
  auto client = std::make_unique<LLocalSocket>();
  ASSERT_TRUE(client->ConnectToServer());
  EXPECT_FALSE(client->ConnectToServer()) << "an end belongs to one pair";
  // The server's end nobody took goes with the server, and the client is left alone.
  LLocalServer::Unregister();
  delete server;
  // TearDown() deletes whatever `server` holds, so a fresh server replaces the pointer deleted
  // above.
  server = LLocalServer::Create();
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(client->Write("x", 1), 0);
}

// A plain TEST without the fixture, so no server is made. The device stays usable after the failed
// Open(): its socket is null, and its calls return false.
TEST(LocalSocketWithoutServer, CannotConnectAndTheDeviceCannotOpen) {
  ASSERT_EQ(LLocalServer::Instance(), nullptr);
  LLocalSocket socket;
  EXPECT_FALSE(socket.ConnectToServer());
  EXPECT_FALSE(socket.IsConnected());
  LocalSocketDevice device;
  EXPECT_FALSE(device.Open("127.0.0.3:7009"));
  EXPECT_EQ(device.Socket(), nullptr);
  EXPECT_FALSE(device.Write("x", 1));
  EXPECT_FALSE(device.HasNoTimeoutError());
}

TEST_F(LocalSocketPair, TheDeviceIntroducesItselfAndReadsAndWritesThroughItsEnd) {
  LocalSocketDevice device;
  ASSERT_TRUE(device.Open("127.0.0.3:7011"));
  std::unique_ptr<LLocalSocket> peer(server->nextPendingConnection());
  ASSERT_TRUE(peer);
  // Open() sends the device's name as the first packet. It has to be taken off here, or the later
  // read would return it in place of "cmd".
  EXPECT_EQ(peer->ReadPacket(), QByteArray("127.0.0.3:7011"));
  EXPECT_EQ(device.GetName(), "127.0.0.3:7011");
  EXPECT_EQ(device.GetType(), 1);
  EXPECT_FALSE(device.HasNoTimeoutError());
  EXPECT_FALSE(device.WaitForReadyRead(0));
  EXPECT_FALSE(device.HasNoTimeoutError()) << "a failed wait is a time-out";

  EXPECT_TRUE(device.Write("cmd", 3));
  EXPECT_EQ(peer->ReadPacket(), QByteArray("cmd"));
  peer->Write("reply", 5);
  EXPECT_TRUE(device.WaitForReadyRead(0));
  EXPECT_EQ(device.BytesAvailable(), 5);
  char buffer[3];
  // Three of the five bytes of "reply" fit the buffer; the other two stay available.
  EXPECT_EQ(device.Read(buffer, 3), 3);
  EXPECT_EQ(device.BytesAvailable(), 2);
  device.Close();
  EXPECT_FALSE(device.Write("x", 1));
  EXPECT_FALSE(peer->IsConnected());
}

TEST_F(LocalSocketPair, BothEndsCloseAtOnceFromTwoThreads) {
  // Which end closes first changes from run to run, so many rounds are needed to meet different
  // interleavings.
  for (int round = 0; round < 200; ++round) {
    auto [client, peer] = Pair();
    std::atomic<int> ready{0};
    auto closeOne = [&ready](LLocalSocket* end) {
      // Each thread counts itself in and spins until both have arrived, so the writes and closes
      // overlap as closely as possible.
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
      // The result is not checked, since it depends on whether the partner has closed already.
      end->Write("x", 1);
      end->close();
    };
    std::thread a(closeOne, client.get());
    std::thread b(closeOne, peer.get());
    a.join();
    b.join();
    EXPECT_FALSE(client->IsConnected());
    EXPECT_FALSE(peer->IsConnected());
  }
}

TEST_F(LocalSocketPair, AFloodKeepsTheNewestPacketsAndCountsTheOldestItPushedOut) {
  auto [client, peer] = Pair();
  // Each packet carries its own index, so the front one tells what was lost: packets 0 to 999 are
  // pushed out and "1000" is the oldest left. The count is kept by the receiving end, not by the
  // writer.
  const int flood = static_cast<int>(LLocalSocket::kMaxPackets) + 1000;
  for (int i = 0; i < flood; ++i) {
    const std::string packet = std::to_string(i);
    ASSERT_EQ(peer->Write(packet.data(), static_cast<int>(packet.size())),
              static_cast<int>(packet.size()));
  }
  EXPECT_EQ(client->DroppedPackets(), 1000u);
  EXPECT_EQ(client->ReadPacket(), QByteArray("1000")) << "the oldest left is the first kept";
  EXPECT_EQ(peer->DroppedPackets(), 0u) << "each end counts its own";

  // Bytes are bounded too; a packet larger than the bound alone is kept whole.
  auto [reader, writer] = Pair();
  const QByteArray kilobyte(1024, 'k');
  // Ten packets more than fill the byte bound, so ten are dropped. The exact figures need
  // kMaxBytes to be a multiple of 1024 and kMaxBytes / 1024 packets to stay within kMaxPackets.
  for (std::size_t i = 0; i < LLocalSocket::kMaxBytes / 1024 + 10; ++i)
    writer->Write(kilobyte.constData(), kilobyte.size());
  EXPECT_EQ(reader->DroppedPackets(), 10u);
  EXPECT_EQ(reader->bytesAvailable(), static_cast<qint64>(LLocalSocket::kMaxBytes));
  // One byte over the bound pushes out everything queued before it, yet stays itself, so the bytes
  // available are its own size alone.
  const QByteArray huge(static_cast<int>(LLocalSocket::kMaxBytes) + 1, 'h');
  writer->Write(huge.constData(), huge.size());
  EXPECT_EQ(reader->bytesAvailable(), huge.size());
  EXPECT_EQ(reader->ReadPacket(), huge);
  EXPECT_EQ(reader->bytesAvailable(), 0);
}

// The helper's protocol counts what its device dropped in the link's reception statistics.
TEST_F(LocalSocketPair, WhatTheDeviceDroppedShowsInTheReceptionStatistics) {
  LocalSocketDevice device;
  ASSERT_TRUE(device.Open("127.0.0.3:7011"));
  std::unique_ptr<LLocalSocket> peer(server->nextPendingConnection());
  ASSERT_TRUE(peer);
  peer->ReadPacket();  // the introduction
  // Declared after the device it points to, so it is destroyed first.
  tlcore::comm::internal::TamberProtocol protocol(&device);
  const std::vector<std::uint8_t> frame = tk::encodeDeviceFrame(1, {tk::SensorFrameSamples{}});
  for (std::size_t i = 0; i < LLocalSocket::kMaxPackets + 25; ++i)
    peer->Write(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
  // The device counts a drop at once, while the protocol's figure stays 0 until Poll() reads the
  // queue empty and takes over the 25.
  EXPECT_EQ(device.DroppedPackets(), 25u);
  EXPECT_EQ(protocol.GetDroppedPackets(), 0u) << "counted as the protocol reads";
  protocol.Poll();
  EXPECT_EQ(protocol.GetDroppedPackets(), 25u);
  EXPECT_EQ(device.BytesAvailable(), 0);
  device.Close();
}

}  // namespace
