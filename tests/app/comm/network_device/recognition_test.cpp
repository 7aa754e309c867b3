// Which senders become hubs, told by datagrams the test sends from its own sockets on loopback:
// an announcement in pieces, "OK" and something else before a valid reply, a motion frame, a
// sender on another port; at most 32 hubs waiting to answer their helpers, and fakes that never
// answer lock no real hub out and are let go once silent. A sender counts once its equipment is
// announced, and the datagrams of one socket arrive in order, so a later hub's announcement
// proves that an earlier sender was passed over.
#include <gtest/gtest.h>

#include <QByteArray>

#include "network_support.h"
#include "packet_encoder/packet_encoder.h"

namespace {

using namespace networktest;

const QByteArray kReply("OK\x2A\0\0\0\x01\x02HKC\r\n", 13);

// A socket that plays a sender at `address` and `port`.
struct Sender {
  Sender(const char* address, quint16 port) : address(address, port) {
    bound = socket.bind(QHostAddress(address), port);
  }
  void send(const QByteArray& datagram, quint16 pcPort) {
    socket.writeDatagram(datagram, QHostAddress(kPc), pcPort);
  }
  QUdpSocket socket;
  NetAddress address;
  bool bound = false;
};

QByteArray motionFrame() {
  const auto frame = tk::encodeDeviceFrame(1, {tk::SensorFrameSamples{}});
  return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
}

TEST(HubRecognition, FirstDatagramsDecideWhoIsAHub) {
  const quint16 port = freePort();
  NetworkManager net(port);
  ASSERT_TRUE(net.waitForBind());

  // Ten bytes are held and decided by the next datagram.
  Sender split(kHub, port);
  ASSERT_TRUE(split.bound);
  split.send(kReply.left(10), port);
  split.send(kReply.mid(10), port);
  ASSERT_TRUE(net.waitForHub(split.address));

  // From another port: never a hub. "OK" and something else, then a reply: a hub.
  Sender otherPort("127.0.0.4", static_cast<quint16>(port + 1));
  Sender okThenReply("127.0.0.5", port);
  Sender motion("127.0.0.6", port);
  ASSERT_TRUE(otherPort.bound && okThenReply.bound && motion.bound);
  otherPort.send(kReply, port);
  okThenReply.send(QByteArray("OK, nothing to see"), port);
  okThenReply.send(kReply, port);
  motion.send(motionFrame(), port);
  ASSERT_TRUE(net.waitForHub(okThenReply.address));
  ASSERT_TRUE(net.waitForHub(motion.address));
  EXPECT_EQ(net.log.find(otherPort.address), nullptr);
  EXPECT_EQ(net.log.added.size(), 3u);

  // Every hub is a network equipment of its own, listed in creation order.
  std::vector<Equipment*> listed;
  net.manager.GetEquipments(listed);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]->GetNetAddress(), split.address);
  EXPECT_EQ(net.log.events, std::vector<int>{0});
}

// Fakes: one announcement each from many addresses, and nothing after it.
std::vector<std::unique_ptr<Sender>> fakeHubs(int count, quint16 port) {
  std::vector<std::unique_ptr<Sender>> fakes;
  for (int i = 0; i < count; ++i) {
    const std::string address = "127.0.1." + std::to_string(10 + i);
    fakes.push_back(std::make_unique<Sender>(address.c_str(), port));
    EXPECT_TRUE(fakes.back()->bound);
    fakes.back()->send(kReply, port);
  }
  return fakes;
}

TEST(HubRecognition, NoMoreThanThirtyTwoHubsWaitToAnswer) {
  const quint16 port = freePort();
  ManualClock clock;
  NetworkManager net(port, EquipmentsManager::kNetwork, {}, clock.Clock());
  ASSERT_TRUE(net.waitForBind());
  const int senders = UdpDispatcher::kMaxEquipments - 16 + 2;
  const auto fakes = fakeHubs(senders, port);
  // Once the dispatcher has examined every sender's datagram, every hub it will announce has
  // been decided.
  ASSERT_TRUE(equipmenttest::waitFor([&] { return net.intake.examined.load() >= senders; }));
  EXPECT_EQ(net.intake.newHubs.load(), 32);
  ASSERT_TRUE(equipmenttest::waitFor([&] { return net.log.added.size() >= 32; }));
  EXPECT_EQ(net.log.added.size(), 32u);
  std::vector<Equipment*> listed;
  net.manager.GetEquipments(listed);
  EXPECT_EQ(listed.size(), 32u);
}

// Sixteen senders that pass for hubs and never answer: a real hub after them is announced and
// answers its helper; the fakes, silent, are reported lost once the dispatcher's clock has passed
// ten seconds, and the real hub, streaming, stays.
TEST(HubRecognition, FakesThatNeverAnswerLockNoRealHubOutAndAreLetGoWhenSilent) {
  // The listeners outlive the manager, whose equipments' I/O threads call them until it ends.
  equipmenttest::ResultLog results;
  equipmenttest::FrameLog frames;
  const quint16 port = freePort();
  ManualClock clock;
  NetworkManager net(port, EquipmentsManager::kNetwork, {}, clock.Clock());
  ASSERT_TRUE(net.waitForBind());
  const auto fakes = fakeHubs(16, port);
  ASSERT_TRUE(equipmenttest::waitFor([&] { return net.log.added.size() == 16; }));

  auto hub = hubOverUdp(tamberHub({1, 2, 3}), port);
  const NetAddress real(kHub, port);
  ASSERT_TRUE(net.waitForHub(real));
  Equipment* equipment = net.log.find(real);
  equipment->SetDelegate(&results);
  equipment->SetAsyncDelegate(&frames);
  auto* helper = static_cast<TamberHelper*>(equipment->GetHelper());
  ASSERT_TRUE(helper->Connect(0));
  ASSERT_TRUE(results.WaitFor(1));
  ASSERT_TRUE(equipmenttest::waitFor([&] { return frames.Count() >= 5; }));

  // A second at a time, each seen by the streaming hub's frames before the next.
  for (int second = 1; second <= 11; ++second) {
    const std::size_t before = frames.Count();
    clock.ms = second * 1000;
    ASSERT_TRUE(equipmenttest::waitFor([&] { return frames.Count() > before; }));
  }
  ASSERT_TRUE(equipmenttest::waitFor([&] { return net.log.lost.size() == 16; }));
  for (Equipment* lost : net.log.lost) EXPECT_NE(lost, equipment);
  std::vector<Equipment*> listed;
  net.manager.GetEquipments(listed);
  EXPECT_EQ(listed, std::vector<Equipment*>{equipment});
}

}  // namespace
