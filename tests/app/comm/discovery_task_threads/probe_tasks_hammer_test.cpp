// The serial-port manager's probe tasks on several ports at once, each on a thread of its own as
// the pool runs them: every task opens its own simulated device's port, keeps its own answer and
// reports it with its own port. The tasks' results are taken by a direct connection under a lock
// of the test's own: the queued hand-over to the GUI thread goes through Qt's locks, which the
// sanitizer does not see. Bounded: a fixed set of ports, a fixed number of rounds, all threads
// joined.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "equipment_test_task.h"
#include "host_link.h"
#include "suitsim/device/device.h"
#include "tlcore/comm/discovery/family_probe.h"

namespace {

using tlcore::comm::EquipmentInfo;
using tlcore::comm::internal::EquipmentTestTask;
using tlcore::comm::internal::ProbeBounds;
using tlcore::comm::internal::SerialPortDescription;

// Every device answers: the probes wait for the answers as long as a busy machine (or the
// sanitizer) needs, so that a late answer is never taken for none.
constexpr ProbeBounds kAnswerWaitedFor{30000, 3, 90000};

struct Reported {
  std::string port;  // the task's port
  int family;        // -1: nothing found
  std::string infoPort;
};

TEST(ProbeTaskHammer, TasksOnSeveralPortsAtOnceKeepTheirOwnAnswers) {
  const struct {
    suitsim::DeviceKind kind;
    const char* identity;
    int family;  // what a probe with mask 0x15 finds
  } devices[] = {
      {suitsim::DeviceKind::Drivara, "KCH01", 2}, {suitsim::DeviceKind::Drivara, "CKH01", 1},
      {suitsim::DeviceKind::Legacy, "KCH01", 0},  {suitsim::DeviceKind::Drivara, "KCH02", 2},
      {suitsim::DeviceKind::Drivara, "CKH02", 1}, {suitsim::DeviceKind::Legacy, "KCH01", 0}};
  constexpr int kRounds = 3;
  std::vector<std::unique_ptr<suitsim::Device>> simulated;
  for (const auto& d : devices) {
    suitsim::DeviceOptions options;
    options.kind = d.kind;
    options.identity = d.identity;
    options.loop = true;
    simulated.push_back(std::make_unique<suitsim::Device>(options, devicetest::ShortRecording(),
                                                          suitsim::openPseudoTerminal()));
  }

  std::mutex mutex;  // guards reports: every task's thread adds to it
  std::vector<Reported> reports;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<EquipmentTestTask>> tasks;
    for (const auto& device : simulated) {
      const auto port = SerialPortDescription::FromName(QString::fromStdString(device->path()));
      tasks.push_back(std::make_unique<EquipmentTestTask>(port, 0x15u, kAnswerWaitedFor));
      QObject::connect(
          tasks.back().get(), &EquipmentTestTask::sigDeviceHasBeenChecked,
          [&](EquipmentInfo* info, const SerialPortDescription& checked) {
            std::unique_ptr<EquipmentInfo> owned(info);
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back({checked.systemLocation.toStdString(), owned ? owned->family : -1,
                               owned ? owned->portName : std::string()});
          });  // no context object: called directly on the emitting thread
    }
    // Every task waits for the same signal, so the probes overlap.
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    std::vector<std::thread> threads;
    for (auto& task : tasks) {
      threads.emplace_back([start, t = task.get()] {
        start.wait();
        t->run();
      });
    }
    go.set_value();
    for (std::thread& thread : threads) thread.join();
  }

  ASSERT_EQ(reports.size(), kRounds * std::size(devices));
  for (std::size_t i = 0; i < std::size(devices); ++i) {
    const std::string path = simulated[i]->path();
    int seen = 0;
    for (const Reported& r : reports) {
      if (r.port != path) continue;
      ++seen;
      EXPECT_EQ(r.family, devices[i].family) << path;
      EXPECT_EQ(r.infoPort, path);
    }
    EXPECT_EQ(seen, kRounds) << path;
  }
}

}  // namespace
