// The Tamber helper's readers, called from two threads a bounded number of times each, while the
// I/O thread rebuilds the sensor records, serial and frequency they copy. No event loop runs:
// the results stay queued, and the test waits on the hub's own record of the commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tamber_session.h"

namespace {

using namespace tambertest;

TEST(TamberReadersHammer, CopiesStayWholeWhileTasksRebuildThem) {
  constexpr int kQueries = 12, kReads = 3000;
  Session s(tamberHub({1, 2, 3, 4}));
  ASSERT_TRUE(s.equipment);
  s.equipment->SetDelegate(nullptr);
  TamberHelper* helper = s.helper();
  ASSERT_TRUE(helper->Connect(0));
  for (int i = 0; i < kQueries; ++i) {
    ASSERT_TRUE(helper->QuerySensorsInfo());
    ASSERT_TRUE(helper->QueryHubPid());
  }
  auto reader = [helper](int* whole) {
    for (int i = 0; i < kReads; ++i) {
      const std::list<SensorInfo> sensors = helper->GetSensors();
      const bool ordered = std::is_sorted(
          sensors.begin(), sensors.end(),
          [](const SensorInfo& a, const SensorInfo& b) { return a.sensorId < b.sensorId; });
      const std::string serial = helper->GetHubSerialNumber();
      if (ordered && sensors.size() <= 4 && (serial.empty() || serial == "CKH01000042")) ++*whole;
      helper->GetDataFrequency();
      helper->GetHubFirmwareVersion();
      helper->IsTransmitting();
    }
  };
  int wholeA = 0, wholeB = 0;
  std::thread a(reader, &wholeA), b(reader, &wholeB);
  a.join();
  b.join();
  EXPECT_EQ(wholeA, kReads);
  EXPECT_EQ(wholeB, kReads);
  ASSERT_TRUE(s.hub.waitFor(
      [](const suitsim::DeviceStatus& st) {
        return std::count_if(st.commands.begin(), st.commands.end(),
                             [](const suitsim::HostCommand& c) { return c.name == "identity"; }) ==
               kQueries;
      },
      60));
  s.equipment->Release();
}

}  // namespace
