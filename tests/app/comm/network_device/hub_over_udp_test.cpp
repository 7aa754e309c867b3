// A simulated Tamber hub over UDP on loopback becomes a network equipment: announced once its
// local socket links, its helper's commands cross the local socket and the datagram socket, its
// stream reaches the frame listener, and the end of the dispatcher tells it three times to stop.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <string>

#include "network_support.h"

namespace {

using namespace networktest;
using equipmenttest::FrameLog;
using equipmenttest::ResultLog;

// The dispatcher's debug lines that say it binds.
std::vector<std::string>* bindLines = nullptr;
void captureBinds(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (bindLines && text.startsWith("UDP dispatcher binds"))
    bindLines->push_back(text.toStdString());
}

TEST(HubOverUdp, BecomesAnEquipmentThatAnswersStreamsAndIsToldToStop) {
  const quint16 port = freePort();
  auto net = std::make_unique<NetworkManager>(port);
  ASSERT_EQ(net->status, 1) << "a new address of this computer";
  ASSERT_TRUE(net->started);
  ASSERT_TRUE(net->waitForBind());

  auto hub = hubOverUdp(tamberHub({1, 2, 3}), port);
  const NetAddress hubAddress(kHub, port);
  ASSERT_TRUE(net->waitForHub(hubAddress));
  Equipment* equipment = net->log.find(hubAddress);
  EXPECT_EQ(net->log.added.size(), 1u);
  EXPECT_EQ(equipment->family, tlcore::comm::kTamberFamily);
  EXPECT_EQ(equipment->GetConnectionType(), 1);
  EXPECT_EQ(equipment->GetPortName(), "");
  std::vector<Equipment*> listed{nullptr, nullptr};
  net->manager.GetEquipments(listed);
  EXPECT_EQ(listed, std::vector<Equipment*>{equipment});

  ResultLog results;
  FrameLog frames;
  equipment->SetDelegate(&results);
  equipment->SetAsyncDelegate(&frames);
  auto* helper = static_cast<TamberHelper*>(equipment->GetHelper());
  ASSERT_TRUE(helper->QueryHubPid());
  ASSERT_TRUE(results.WaitFor(5));
  EXPECT_EQ(results.Find(5)->pid, "CKH01000042");
  ASSERT_TRUE(helper->Connect(0));
  ASSERT_TRUE(results.WaitFor(1));
  EXPECT_EQ(results.Find(1)->result, 0u);
  ASSERT_TRUE(equipmenttest::waitFor([&] { return frames.Count() >= 20; }));
  EXPECT_EQ(equipment->GetSensorIds(), (std::vector<std::uint8_t>{1, 2, 3}));

  // The address in use is not bound again; another one is.
  std::vector<std::string> lines;
  bindLines = &lines;
  const QtMessageHandler previous = qInstallMessageHandler(captureBinds);
  EXPECT_EQ(net->manager.SetNetAddress(NetAddress(kPc, port)), 0);
  EXPECT_EQ(net->manager.SetNetAddress(NetAddress("192.0.2.7", port)), 3)
      << "no interface's, and loopback is never chosen";
  EXPECT_EQ(net->manager.GetNetAddress(), NetAddress("", port));
  EXPECT_EQ(net->manager.SetNetAddress(NetAddress(kPc, port)), 1);
  // The rebinds happen on the dispatcher's thread: the stream resumes on the new socket.
  const std::size_t before = frames.Count();
  ASSERT_TRUE(equipmenttest::waitFor([&] { return frames.Count() >= before + 20; }));
  qInstallMessageHandler(previous);
  bindLines = nullptr;
  // The address in use changed nothing, the cleared one closed the socket, the new one bound it.
  EXPECT_EQ(lines.size(), 1u);

  net.reset();  // Release: the helper ends, then the thread stops the hubs
  EXPECT_TRUE(hub->waitFor(
      [](const suitsim::DeviceStatus& s) {
        std::size_t stops = 0;
        for (const auto& c : s.commands) stops += c.name == "stop";
        return stops >= 3;
      },
      30));
  EXPECT_EQ(countCommands(*hub, "stop"), 3u);
}

TEST(HubOverUdp, AnAnnouncementInTwoDatagramsIsRecognised) {
  const quint16 port = freePort();
  NetworkManager net(port);
  ASSERT_TRUE(net.waitForBind());
  auto hub = hubOverUdp(tamberHub({1}), port, true);
  ASSERT_TRUE(net.waitForHub(NetAddress(kHub, port)));
  auto* helper = static_cast<TamberHelper*>(net.log.added.front()->GetHelper());
  ResultLog results;
  net.log.added.front()->SetDelegate(&results);
  ASSERT_TRUE(helper->QueryHubPid());
  ASSERT_TRUE(results.WaitFor(5));
  EXPECT_EQ(results.Find(5)->pid, "CKH01000042");
}

}  // namespace
