// Threads meet on the network road: four simulated hubs stream into one dispatcher at once while
// two threads read their helpers' statistics and copies; and local-socket pairs carry packets
// both ways from two threads until both ends close at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <atomic>
#include <thread>

#include "network_support.h"
#include "tlcore/comm/network/local_socket.h"

namespace {

using namespace networktest;
using equipmenttest::FrameLog;
using equipmenttest::ResultLog;
using tlcore::comm::internal::LLocalServer;
using tlcore::comm::internal::LLocalSocket;

// Qt's list of events posted to this thread grows on whichever thread posts, under a lock the
// sanitizer cannot see (Qt is not built with it). Grown here first, it never grows on another.
void makeRoomForPostedEvents() {
  QObject target;
  for (int i = 0; i < 4096; ++i) QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  QCoreApplication::sendPostedEvents(&target);
}

TEST(NetworkHammer, FourHubsStreamIntoOneDispatcherWhileOthersRead) {
  makeRoomForPostedEvents();
  // The listeners outlive the manager, whose equipments' I/O threads call them until it ends.
  std::vector<ResultLog> results(4);
  std::vector<FrameLog> frames(4);
  const quint16 port = freePort();
  NetworkManager net(port);
  ASSERT_TRUE(net.waitForBind());
  const char* addresses[] = {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
  std::vector<std::unique_ptr<suitsim::Device>> hubs;
  for (const char* address : addresses) {
    suitsim::DeviceOptions options = tamberHub({1, 2});
    options.serial = static_cast<std::uint32_t>(hubs.size() + 1);
    hubs.push_back(hubOverUdp(options, port, hubs.size() % 2 == 1, address));
  }
  ASSERT_TRUE(equipmenttest::waitFor([&] { return net.log.added.size() == 4; }));

  for (std::size_t i = 0; i < 4; ++i) {
    Equipment* e = net.log.added[i];
    e->SetDelegate(&results[i]);
    e->SetAsyncDelegate(&frames[i]);
    ASSERT_TRUE(static_cast<TamberHelper*>(e->GetHelper())->Connect(0));
  }
  std::atomic<bool> done{false};
  std::vector<Equipment*> equipments = net.log.added;
  auto reader = [&] {
    float rates[255];
    while (!done.load()) {
      for (Equipment* e : equipments) {
        e->GetReceivingRates(rates, 1, 2);
        static_cast<TamberHelper*>(e->GetHelper())->GetSensors();
        static_cast<TamberHelper*>(e->GetHelper())->GetDataFrequency();
      }
      std::this_thread::yield();
    }
  };
  std::thread a(reader), b(reader);
  const bool streamed = equipmenttest::waitFor([&] {
    for (const FrameLog& f : frames)
      if (f.Count() < 30) return false;
    return true;
  });
  done = true;
  a.join();
  b.join();
  EXPECT_TRUE(streamed);
  for (const ResultLog& r : results) EXPECT_NE(r.Find(1), nullptr);
}

TEST(NetworkHammer, PairsCarryPacketsBothWaysAndCloseAtOnce) {
  LLocalServer* server = LLocalServer::Create();
  ASSERT_NE(server, nullptr);
  constexpr int kPackets = 500;
  for (int round = 0; round < 20; ++round) {
    auto client = std::make_unique<LLocalSocket>();
    ASSERT_TRUE(client->ConnectToServer());
    std::unique_ptr<LLocalSocket> peer(server->nextPendingConnection());
    ASSERT_TRUE(peer);
    auto talk = [](LLocalSocket* self) {
      char buffer[7];
      for (int i = 0; i < kPackets; ++i) {
        self->Write("0123456789", 10);
        // Short reads: what is left joins the next packet.
        if (self->waitForReadyRead(0)) self->readData(buffer, sizeof buffer);
        if (i % 50 == 0) self->ReadPacket();
      }
      self->close();
    };
    std::thread a(talk, client.get());
    std::thread b(talk, peer.get());
    a.join();
    b.join();
    EXPECT_FALSE(client->IsConnected());
  }
  LLocalServer::Unregister();
  delete server;
}

}  // namespace
