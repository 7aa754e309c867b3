// Threads meet on the network road: four simulated hubs stream into one dispatcher at once while
// two threads read their helpers' statistics and copies; local-socket pairs carry packets both
// ways from two threads until both ends close at once; and a flood spoofing a linked hub meets
// hubs that come and go as the dispatcher's clock lets them fall silent.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <atomic>
#include <string>
#include <thread>

#include "network_support.h"
#include "packet_encoder/packet_encoder.h"
#include "spoofing_socket.h"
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

void sendTo(int fd, const std::vector<std::uint8_t>& datagram, quint16 port) {
  sendDatagram(fd, datagram, kPc, port);
}

TEST(NetworkHammer, AFloodSpoofingAHubMeetsHubsThatComeAndGo) {
  makeRoomForPostedEvents();
  const quint16 port = freePort();
  ManualClock clock;
  NetworkManager net(port, EquipmentsManager::kNetwork, {}, clock.Clock());
  ASSERT_TRUE(net.waitForBind());
  const std::vector<std::uint8_t> reply = {'O', 'K', 1, 0, 0, 0, 1, 2, 'H', 'K', 'C', '\r', '\n'};
  const std::vector<std::uint8_t> motion =
      tk::encodeDeviceFrame(1, {tk::SensorFrameSamples{}, tk::SensorFrameSamples{}});

  // The hub announces itself, then a second socket on its address floods its motion frames.
  const int hub = sharedUdpSocket(kHub, port);
  const int spoofer = sharedUdpSocket(kHub, port);
  ASSERT_GE(hub, 0);
  ASSERT_GE(spoofer, 0);
  sendTo(hub, reply, port);
  ASSERT_TRUE(net.waitForHub(NetAddress(kHub, port)));
  std::atomic<bool> done{false};
  std::atomic<bool> flooding{false};
  std::atomic<std::uint64_t> flooded{0};
  std::thread flood([&] {
    while (!done.load()) {
      if (!flooding.load()) {
        std::this_thread::yield();
        continue;
      }
      sendTo(spoofer, motion, port);
      flooded.fetch_add(1);
    }
  });
  // Other hubs announce themselves from a thread of their own while asked to, then fall silent.
  // A flood fills the dispatcher's socket until the system drops datagrams: they announce while
  // the flood rests, and again until they are heard.
  std::atomic<bool> announcing{false};
  std::thread comers([&] {
    std::vector<int> sockets;
    for (int i = 0; i < 8; ++i)
      sockets.push_back(sharedUdpSocket("127.0.2." + std::to_string(i + 1), port));
    while (!done.load()) {
      if (announcing.load()) {
        for (int fd : sockets)
          if (fd >= 0) sendTo(fd, reply, port);
      }
      std::this_thread::yield();
    }
    for (int fd : sockets) ::close(fd);
  });

  // Each round the comers arrive, the flood runs, and then the clock passes the silence of ten
  // seconds until they are let go, to come again in the next round; the flooded hub goes and
  // comes with them.
  for (int round = 1; round <= 4; ++round) {
    const std::size_t added = net.log.added.size();
    const std::size_t lost = net.log.lost.size();
    announcing = true;
    ASSERT_TRUE(equipmenttest::waitFor([&] { return net.log.added.size() >= added + 8; }));
    announcing = false;
    const std::uint64_t sent = flooded.load();
    flooding = true;
    ASSERT_TRUE(equipmenttest::waitFor([&] { return flooded.load() > sent + 2000; }));
    flooding = false;
    ASSERT_TRUE(equipmenttest::waitFor([&] {
      clock.ms += 11000;
      return net.log.lost.size() >= lost + 8;
    }));
  }
  done = true;
  flood.join();
  comers.join();
  ::close(hub);
  ::close(spoofer);
  EXPECT_GE(net.log.added.size(), 33u);
  std::vector<Equipment*> listed;
  net.manager.GetEquipments(listed);
  EXPECT_LE(listed.size(), static_cast<std::size_t>(UdpDispatcher::kMaxEquipments));
}

}  // namespace
