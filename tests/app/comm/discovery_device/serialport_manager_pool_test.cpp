// Several ports probed at once on the process-wide thread pool, each by its own task: every
// probe keeps its own device's answer, only the accepted family becomes equipment, and the
// manager's lists come out whole. The work is bounded (a fixed set of ports, probed again after
// each stop) and asks nothing of the scheduler: the GUI thread runs no event loop while probes
// run; it waits for the pool to finish and join its threads, then delivers the queued results.
// (Not a ThreadSanitizer test: the pool's hand-over and the queued results go through Qt's own
// locks, which the sanitizer does not see. discovery_task_threads runs the same tasks side by
// side on threads of its own under the sanitizer.)
#include <gtest/gtest.h>

#include <QThreadPool>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "discovery_support.h"

namespace {

using namespace discoverytest;
using tlcore::comm::internal::SerialportManager;

TEST(SerialportManagerPoolProbes, PortsProbedAtOnceKeepTheirOwnAnswers) {
  const struct {
    suitsim::DeviceKind kind;
    const char* identity;
  } devices[] = {{suitsim::DeviceKind::Drivara, "KCH01"}, {suitsim::DeviceKind::Drivara, "CKH01"},
                 {suitsim::DeviceKind::Legacy, "KCH01"},  {suitsim::DeviceKind::Drivara, "KCH02"},
                 {suitsim::DeviceKind::Drivara, "CKH02"}, {suitsim::DeviceKind::Drivara, "KCH03"}};
  constexpr int kRounds = 2;
  std::vector<std::unique_ptr<suitsim::Device>> simulated;
  PortList ports;
  std::vector<std::string> drivaraPorts;
  for (const auto& d : devices) {
    simulated.push_back(simulate(deviceOptions(d.kind, d.identity)));
    ports.push_back(portOf(*simulated.back()));
    if (d.kind == suitsim::DeviceKind::Drivara && std::string(d.identity).rfind("KCH", 0) == 0)
      drivaraPorts.push_back(simulated.back()->path());
  }
  // Every probe on a thread of its own at once, however many cores the machine has.
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setMaxThreadCount(static_cast<int>(ports.size()));

  SerialportManager manager([&] { return ports; });
  manager.SetProbeBounds(kAnswerWaitedFor);
  Announcements announced;
  ASSERT_TRUE(manager.Start(&announced, 0x10));
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Equipment*> list;
    manager.GetEquipments(list);
    manager.GetEquipments(list);  // listing again while they run starts nothing more
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(manager.CheckingCount(), ports.size());
    ASSERT_TRUE(pool->waitForDone(300000));
    EXPECT_EQ(manager.CheckingCount(), ports.size());  // the results wait for the GUI thread
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(manager.CheckingCount(), 0u) << round;

    std::vector<std::string> found;
    for (Equipment* e : announced.added) found.push_back(e->GetPortName());
    EXPECT_EQ(found.size(), drivaraPorts.size()) << round;
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = drivaraPorts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << round;

    // Listed in port order, each once; the rejected ports are probed afresh and rejected again.
    manager.GetEquipments(list);
    std::vector<std::string> listed;
    for (Equipment* e : list) listed.push_back(e->GetPortName());
    EXPECT_EQ(listed, drivaraPorts) << round;
    EXPECT_EQ(manager.CheckingCount(), ports.size() - drivaraPorts.size());
    ASSERT_TRUE(pool->waitForDone(300000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(manager.CheckingCount(), 0u);
    EXPECT_EQ(announced.added.size(), drivaraPorts.size());

    manager.Stop();  // every helper stopped and joined: the next round probes afresh
    equipmenttest::deliverQueued();
    announced.added.clear();
  }
  EXPECT_TRUE(announced.lost.empty());
  EXPECT_TRUE(announced.onMainThread);
  pool->setMaxThreadCount(QThread::idealThreadCount());
}

}  // namespace
