/*
 * Drives the library through pipe handles and loop-back sockets, and checks which handle a create
 * call gives, which pipes a close reaches and which calls are turned down. Pipes made through the
 * fixture are closed again after the test. Before bytes on a data pipe are compared,
 * syncDataClients makes sure that the clients have been accepted, since frames go only to those.
 * Command replies come from a callback that is registered without naming a pipe.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api_support.h"

namespace {

using dstest::Bytes;
using dstest::LoopbackClient;
using dstest::UdpReceiver;

// Every test leaves the library as it found it: no pipe open, no callback.
class DataSenderApi : public testing::Test {
 protected:
  void TearDown() override {
    BDSClosePipeAll();
    // BDSClosePipeAll does not reach UDP pipes, so the ones handed out by udpPipe() are closed by
    // their handles.
    for (void* udp : udpPipes_) BDSClosePipe(udp);
    BDSRegisterCmdCallback(nullptr, nullptr);
  }
  void* dataPipe(int& port) { return dstest::onFreePort(BDSCreateDataPipe, port); }
  void* cmdPipe(int& port) { return dstest::onFreePort(BDSCreateCmdPipe, port); }
  void* udpPipe(int port) {
    void* pipe = BDSCreateUDPDataPipe(port);
    if (pipe != nullptr) udpPipes_.push_back(pipe);
    return pipe;
  }
  static void send(void* pipe, const std::string& text) {
    BDSSendData(pipe, text.data(), static_cast<int>(text.size()));
  }

  // Handles from udpPipe() that TearDown still has to close.
  std::vector<void*> udpPipes_;
};

// Answers in place: the payload begins after the 16-byte header and its length is the int32 at
// byte 6, so the reply has 16 + 4 = 20 bytes whatever the request held. For an empty request this
// needs a record buffer with room behind the header.
bool pong(void*, void*, void* record) {
  auto* bytes = static_cast<std::uint8_t*>(record);
  std::memcpy(bytes + 16, "pong", 4);
  const std::int32_t four = 4;
  std::memcpy(bytes + 6, &four, 4);
  return true;
}

TEST_F(DataSenderApi, ADataPipeIsReusedByPort) {
  int port = 0;
  void* pipe = dataPipe(port);
  ASSERT_NE(pipe, nullptr);
  // The second create must give the same handle back, and the frame sent below shows that the pipe
  // still serves after it.
  EXPECT_EQ(BDSCreateDataPipe(port), pipe);
  LoopbackClient client(port);
  dstest::syncDataClients(pipe, {&client});
  send(pipe, "one pipe");
  EXPECT_EQ(client.read(8), dstest::textBytes("one pipe"));
}

TEST_F(DataSenderApi, ACommandPipeIsReusedByPort) {
  int port = 0;
  void* pipe = cmdPipe(port);
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(BDSCreateCmdPipe(port), pipe);
}

TEST_F(DataSenderApi, LookUpsArePerKind) {
  int port = 0;
  void* data = dataPipe(port);
  ASSERT_NE(data, nullptr);
  // A command pipe on the data pipe's port is a pipe of its own; on this system a second
  // listener cannot take the port, so it fails rather than handing out the data pipe.
  void* cmd = BDSCreateCmdPipe(port);
  EXPECT_NE(cmd, data);
  EXPECT_EQ(cmd, nullptr);
}

TEST_F(DataSenderApi, TwoUdpPipesShareAPortAndBothSend) {
  const int port = dstest::freePort();
  void* first = udpPipe(port);
  void* second = udpPipe(port);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  UdpReceiver receiver;
  ASSERT_EQ(BDSAddUDPClient(first, "127.0.0.1", receiver.port()), 1);
  ASSERT_EQ(BDSAddUDPClient(second, "127.0.0.1", receiver.port()), 1);
  // Both pipes send to the same receiver, so each datagram is read before the next goes out; that
  // ties every payload to the pipe it came from.
  send(first, "first");
  EXPECT_EQ(receiver.receive(), dstest::textBytes("first"));
  send(second, "second");
  EXPECT_EQ(receiver.receive(), dstest::textBytes("second"));
}

TEST_F(DataSenderApi, ClosePipeAllLeavesUdpPipesSending) {
  int dataPort = 0;
  int cmdPort = 0;
  void* data = dataPipe(dataPort);
  void* cmd = cmdPipe(cmdPort);
  void* udp = udpPipe(0);
  ASSERT_TRUE(data && cmd && udp);
  UdpReceiver receiver;
  ASSERT_EQ(BDSAddUDPClient(udp, "127.0.0.1", receiver.port()), 1);
  BDSClosePipeAll();
  send(udp, "still open");
  EXPECT_EQ(receiver.receive(), dstest::textBytes("still open"));
  // The TCP pipes are gone: their ports serve new pipes.
  EXPECT_NE(BDSCreateDataPipe(dataPort), nullptr);
  EXPECT_NE(BDSCreateCmdPipe(cmdPort), nullptr);
}

TEST_F(DataSenderApi, DataSentToACommandPipeGoesNowhere) {
  BDSRegisterCmdCallback(nullptr, &pong);
  int port = 0;
  void* cmd = cmdPipe(port);
  ASSERT_NE(cmd, nullptr);
  LoopbackClient client(port);
  send(cmd, "not a record");
  ASSERT_TRUE(client.send(dstest::request(5, {}).encode()));
  // The reply must be the first thing the client reads: a byte of the earlier text in front of it
  // would shift the header and break the size or the payload check.
  const Bytes reply = dstest::readRecord(client);
  ASSERT_EQ(reply.size(), 20u) << "the first bytes the client gets are its reply";
  EXPECT_EQ(Bytes(reply.begin() + 16, reply.end()), dstest::textBytes("pong"));
}

TEST_F(DataSenderApi, AClosedHandleIsIgnoredAndItsPortServesAgain) {
  int port = 0;
  void* pipe = dataPipe(port);
  ASSERT_NE(pipe, nullptr);
  BDSClosePipe(pipe);
  // The handle is used after its close on purpose: sending and closing again must do nothing, and
  // adding a target must return 0.
  send(pipe, "nobody");  // ignored
  BDSClosePipe(pipe);    // ignored
  EXPECT_EQ(BDSAddUDPClient(pipe, "127.0.0.1", 4000), 0);
  void* again = BDSCreateDataPipe(port);
  ASSERT_NE(again, nullptr);
  LoopbackClient client(port);
  dstest::syncDataClients(again, {&client});
  send(again, "again");
  EXPECT_EQ(client.read(5), dstest::textBytes("again"));
}

TEST_F(DataSenderApi, BadArgumentsDoNothing) {
  int port = 0;
  void* data = dataPipe(port);
  void* udp = udpPipe(0);
  ASSERT_TRUE(data && udp);
  LoopbackClient client(port);
  dstest::syncDataClients(data, {&client});
  // The bad sends go out before a good one. TCP keeps the order, so a byte let through by any of
  // them would stand before "ok" in the two bytes read.
  BDSSendData(data, nullptr, 4);
  BDSSendData(data, "abcd", -1);
  BDSSendData(nullptr, "abcd", 4);
  BDSClosePipe(nullptr);
  send(data, "ok");
  EXPECT_EQ(client.read(2), dstest::textBytes("ok")) << "nothing went out before";

  EXPECT_EQ(BDSAddUDPClient(udp, nullptr, 4000), 0);
  EXPECT_EQ(BDSAddUDPClient(udp, "not an address", 4000), 0);
  EXPECT_EQ(BDSAddUDPClient(data, "127.0.0.1", 4000), 0) << "not a UDP pipe";
  EXPECT_EQ(BDSAddUDPClient(nullptr, "127.0.0.1", 4000), 0);
  EXPECT_FALSE(BDSRemoveUDPClient(udp, nullptr, 4000));
  EXPECT_FALSE(BDSRemoveUDPClient(udp, "not an address", 4000));
  EXPECT_FALSE(BDSRemoveUDPClient(data, "127.0.0.1", 4000));
  // A target is listed once: the first add gives 1 and the second 0, and in the same way the first
  // remove gives true and the second false.
  EXPECT_EQ(BDSAddUDPClient(udp, "127.0.0.1", 4000), 1);
  EXPECT_EQ(BDSAddUDPClient(udp, "127.0.0.1", 4000), 0) << "already listed";
  EXPECT_TRUE(BDSRemoveUDPClient(udp, "127.0.0.1", 4000));
  EXPECT_FALSE(BDSRemoveUDPClient(udp, "127.0.0.1", 4000));
}

TEST_F(DataSenderApi, TheCallbackServesEveryCommandPipeAndSurvivesThem) {
  int firstPort = 0;
  int secondPort = 0;
  ASSERT_NE(cmdPipe(firstPort), nullptr);
  ASSERT_NE(cmdPipe(secondPort), nullptr);
  BDSRegisterCmdCallback(nullptr, &pong);  // registered after the pipes were made
  for (int port : {firstPort, secondPort}) {
    LoopbackClient client(port);
    ASSERT_TRUE(client.send(dstest::request(1, {}).encode()));
    EXPECT_EQ(dstest::readRecord(client).size(), 20u);
  }
  BDSClosePipeAll();
  // The callback is not registered again after the close, so a 20-byte reply from this pipe shows
  // that the earlier registration still holds.
  void* fresh = BDSCreateCmdPipe(firstPort);
  ASSERT_NE(fresh, nullptr);
  LoopbackClient client(firstPort);
  ASSERT_TRUE(client.send(dstest::request(1, {}).encode()));
  EXPECT_EQ(dstest::readRecord(client).size(), 20u) << "the pair outlives the pipes";
}

TEST_F(DataSenderApi, ClosingWithWorkPendingReturnsAndLeavesNoThread) {
  // Taken before the test makes a pipe, so the count comes back to this value only when the
  // threads started for the pipes have ended.
  const int threadsBefore = dstest::threadCount();
  int dataPort = 0;
  int cmdPort = 0;
  void* data = dataPipe(dataPort);
  void* cmd = cmdPipe(cmdPort);
  void* udp = udpPipe(0);
  ASSERT_TRUE(data && cmd && udp);
  LoopbackClient stalled(dataPort, 4096);  // never reads
  LoopbackClient reader(dataPort);
  dstest::syncDataClients(data, {&stalled, &reader});
  LoopbackClient silent(cmdPort);
  // The header announces 40 bytes that are not sent, which leaves the command connection waiting
  // for its payload when the pipe is closed.
  dstest::Record announced = dstest::request(1, {});
  announced.length = 40;  // and the payload never comes
  ASSERT_TRUE(silent.send(announced.encode()));
  UdpReceiver receiver;
  ASSERT_EQ(BDSAddUDPClient(udp, "127.0.0.1", receiver.port()), 1);
  const Bytes big(65536, 7);
  // Neither data client reads after the synchronisation, and 300 frames of 65536 bytes are about
  // 19.7 MB, so frames are still waiting when the close comes. The UDP pipe sends only 1000 bytes
  // of the buffer, because a datagram cannot carry 65536.
  for (int i = 0; i < 300; ++i) {
    BDSSendData(data, big.data(), static_cast<int>(big.size()));
    BDSSendData(udp, big.data(), 1000);
  }
  BDSClosePipeAll();
  BDSClosePipe(udp);
  // The handle was closed just above, so it is taken off TearDown's list.
  udpPipes_.clear();
  EXPECT_TRUE(dstest::waitUntil([&] { return dstest::threadCount() == threadsBefore; }))
      << dstest::threadCount() << " threads, " << threadsBefore << " before";
  Bytes rest;
  EXPECT_TRUE(silent.readToEnd(rest)) << "the silent command client is disconnected";
  EXPECT_TRUE(rest.empty());
}

}  // namespace
