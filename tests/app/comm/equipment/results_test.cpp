// Reports emitted on another thread reach the equipment's listener on the thread that owns the
// equipment, one result of the right type each; the send results map to the reported codes.
#include <gtest/gtest.h>

#include <thread>

#include "equipment_support.h"
#include "tlcore/comm/equipment/base_helper.h"

namespace {

using namespace equipmenttest;
using tlcore::comm::internal::MapSendResult;

// Send results 1 to 6 are shifted up by four, so 1 becomes 5 and 6 becomes 10, and 0 stays 0.
// Values outside that range give 0xFFFFFFFF; 7 and -1 test both edges.
TEST(SendResultMapping, EachSendResultHasItsCode) {
  const struct {
    int sendResult;
    std::uint32_t code;
  } cases[] = {{0, 0}, {1, 5},  {2, 6},          {3, 7},          {4, 8},
               {5, 9}, {6, 10}, {7, 0xFFFFFFFF}, {-1, 0xFFFFFFFF}};
  for (const auto& c : cases) EXPECT_EQ(MapSendResult(c.sendResult), c.code) << c.sendResult;
}

// Every report once, from a thread of its own, as a helper's I/O thread sends them.
void emitEveryReport(EquipmentImpl* impl) {
  std::thread io([impl] {
    emit impl->RecvKinodeHubPid("KCH01000042");
    // The two forms of RecvResult give different types: without a sensor id the listener gets type
    // 1, with one it gets type 10.
    emit impl->RecvResult(45, 0);
    emit impl->RecvResult(20, 7, 18);
    emit impl->RecvError(1, 2);  // nothing listens to it
    emit impl->RecvHostAddress(NetAddress("10.0.0.7", 7009));
    emit impl->RecvWifiRouterWifiInfo("net", "");
    emit impl->RecvNearbyWifiRouters({WifiInfo{"a", 1, -40, 0}});
    emit impl->RecvSensorsCorrectResult({3, 4});
    // The container picks the overload. A map arrives as type 8 with number 11, while the list
    // further down brings its own number, 69, and arrives as type 9.
    emit impl->RecvSensorsAllCorrectResult(std::map<KMCP_SENSORID, KDWORD>{{1, 2}});
    emit impl->RecvHubFirmwareVersion(tamber::KMCP_FIRMWARE_VERSION{});
    emit impl->RecvSensorsInfo({SensorInfo{}});
    emit impl->RecvDrivaraSensorsFirmware({drivara::KMCP_SENSOR_FIRMWARE_VERSION{}});
    emit impl->RecvDrivaraHubCommunicationFrequency(40);
    // The call passes no result code, yet the listener gets 13 for it; the push-button failure
    // below arrives with 0.
    emit impl->RecvConfigAllDrivaraCommunicationFrequencyFailed({5});
    emit impl->RecvSensorsAllCorrectResult(std::list<KMCP_SENSORID>{1, 163}, 69);
    emit impl->RecvConfigAllSensorsPushbuttonFailed({6});
    emit impl->RecvDrivaraHubFirmwareVersion(drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION{});
  });
  // After the join every report has been emitted, but the listener has not necessarily heard any:
  // they wait for the owning thread to deliver them.
  io.join();
}

// The equipment gets an empty helper factory, so the reports are emitted on its implementation
// directly. They all come from one thread and must arrive in the order they were emitted.
TEST(EquipmentResults, EveryReportBecomesOneResultOfItsTypeOnTheOwningThread) {
  TestEquipment equipment(tlcore::comm::kDrivaraFamily, {});
  ASSERT_TRUE(equipment.Initialize());
  ResultLog log;
  equipment.SetDelegate(&log);
  emitEveryReport(equipment.impl);
  ASSERT_TRUE(waitFor([&] { return log.results.size() >= 16; }));
  deliverQueued();  // the reporting thread has ended: anything further is here now

  // Rows follow the order of the emits, with none for RecvError. The number alone does not
  // identify a report: 20 comes with types 10 and 5, and 6 with types 6 and 15, so a listener must
  // look at the type too.
  const struct {
    int type;
    std::uint32_t require;
    std::uint32_t result;
    std::uint8_t sensorId;
  } expected[] = {{0, 5, 0, 0},    {1, 45, 0, 0},  {10, 20, 7, 18}, {2, 8, 0, 0},
                  {3, 9, 0, 0},    {4, 10, 0, 0},  {5, 20, 0, 0},   {8, 11, 0, 0},
                  {6, 6, 0, 0},    {10, 24, 0, 0}, {11, 57, 0, 0},  {12, 58, 0, 0},
                  {13, 60, 13, 0}, {9, 69, 0, 0},  {14, 74, 0, 0},  {15, 6, 0, 0}};
  // Fatal on a mismatch, because the loop indexes the log by row. It also catches an extra result,
  // such as one made from RecvError.
  ASSERT_EQ(log.results.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Logged& got = log.results[i];
    EXPECT_EQ(got.type, expected[i].type) << i;
    EXPECT_EQ(got.require, expected[i].require) << i;
    EXPECT_EQ(got.result, expected[i].result) << i;
    EXPECT_EQ(got.sensorId, expected[i].sensorId) << i;
    EXPECT_TRUE(got.onMainThread) << i;
  }
  EXPECT_EQ(log.results[0].pid, "KCH01000042");
  // Entry 13 is the list report. The spare keeps its id 163 here and is not turned into 18.
  EXPECT_EQ(log.results[13].sensors, Bytes({1, 163}));
}

TEST(EquipmentResults, AClearedListenerHearsNothingAndSetDelegateHandsBackThePrevious) {
  TestEquipment equipment(tlcore::comm::kLegacyFamily, {});
  ASSERT_TRUE(equipment.Initialize());
  ResultLog first, second;
  EXPECT_EQ(equipment.SetDelegate(&first), nullptr);
  EXPECT_EQ(equipment.SetDelegate(&second), &first);
  EXPECT_EQ(equipment.GetDelegate(), &second);
  // Queued while a listener was set, delivered after it was cleared: dropped.
  std::thread([impl = equipment.impl] { emit impl->RecvResult(1, 0); }).join();
  // The join above guarantees that the report is already queued, and nothing has delivered it
  // since. The listener is therefore looked up at delivery and not when the report is emitted.
  EXPECT_EQ(equipment.SetDelegate(nullptr), &second);
  deliverQueued();
  EXPECT_TRUE(first.results.empty());
  EXPECT_TRUE(second.results.empty());
}

// With no helper, the data rate is 0 and the sensor list is empty, but the actor count still
// follows from the family: 1 for Drivara, 0 for family 7.
TEST(EquipmentResults, WithoutAHelperTheReadsAreEmpty) {
  TestEquipment equipment(tlcore::comm::kDrivaraFamily, {});
  ASSERT_TRUE(equipment.Initialize());
  EXPECT_EQ(equipment.GetDataFrequency(), 0);
  EXPECT_TRUE(equipment.GetSensorIds().empty());
  EXPECT_EQ(equipment.GetActorCount(), 1);
  float rates[255];
  // A rate cannot be negative, so -1 tells an untouched entry from one that was written as 0.
  std::fill(std::begin(rates), std::end(rates), -1.0f);
  equipment.GetReceivingRates(rates, 1, 10);
  EXPECT_EQ(rates[0], -1.0f);  // no link: the table is left alone
  TestEquipment other(7, {});
  ASSERT_TRUE(other.Initialize());
  EXPECT_EQ(other.GetActorCount(), 0);
}

// ---- Network addresses ---------------------------------------------------------------------

TEST(NetAddressText, ReadsAddressAndPortLikeTheDecimalConversion) {
  // The address ends at the first colon, and without a colon both parts stay empty. The port skips
  // leading spaces, stops at the first character that is not a digit and keeps 16 bits, so 70000
  // becomes 70000 - 65536 = 4464.
  const struct {
    const char* text;
    const char* address;
    std::uint16_t port;
  } cases[] = {{"10.0.0.7:7009", "10.0.0.7", 7009},  {"10.0.0.7", "", 0},
               {"10.0.0.7:70000", "10.0.0.7", 4464}, {"10.0.0.7: 12x", "10.0.0.7", 12},
               {"10.0.0.7:", "10.0.0.7", 0},         {"h:1:2", "h", 1}};
  for (const auto& c : cases) {
    const NetAddress a{std::string(c.text)};
    EXPECT_EQ(a.GetAddress(), c.address) << c.text;
    EXPECT_EQ(a.GetPort(), c.port) << c.text;
  }
  EXPECT_EQ(NetAddress("10.0.0.7", 7009).ToString(), "10.0.0.7:7009");
  // Either half missing is enough to make the address empty.
  EXPECT_TRUE(NetAddress("10.0.0.7", 0).IsEmpty());
  EXPECT_TRUE(NetAddress("", 7009).IsEmpty());
  EXPECT_TRUE(NetAddress("10.0.0.7", 1) != NetAddress("10.0.0.7", 2));
}

TEST(NetAddressKey, HoldsTheOctetsHighAndThePortLow) {
  // The octets 192, 168, 1 and 5 are C0, A8, 01 and 05 in hex and fill the upper 32 bits, above
  // the port. Text that is no address adds nothing, so such keys differ only by port.
  EXPECT_EQ(NetAddress("192.168.1.5", 7009).GetKey(), 0xC0A8010500000000ull | 7009);
  EXPECT_EQ(NetAddress("not an address", 7009).GetKey(), 7009u);
}

TEST(NetAddressLocal, UsesTheProviderAndNeverCountsLoopback) {
  // The provider stands in for the machine's own address list, so the outcome does not depend on
  // where the test runs.
  NetAddress::SetLocalAddressProvider([] {
    return std::vector<std::string>{"127.0.0.1", "127.3.0.1", "192.168.7.2"};
  });
  EXPECT_FALSE(NetAddress("127.0.0.1", 7009).IsAvailable());
  EXPECT_TRUE(NetAddress("192.168.7.2", 7009).IsAvailable());
  EXPECT_FALSE(NetAddress("192.168.7.3", 7009).IsAvailable());
  // The search fills in the address and keeps the port it was given.
  NetAddress found("", 7009);
  EXPECT_TRUE(NetAddress::FindLocalIPv4Address(found));
  EXPECT_EQ(found.ToString(), "192.168.7.2:7009");

  NetAddress::SetLocalAddressProvider([] { return std::vector<std::string>{"127.0.0.1"}; });
  // When only loopback is found, the argument must come back exactly as it was passed.
  NetAddress none("1.2.3.4", 9);
  EXPECT_FALSE(NetAddress::FindLocalIPv4Address(none));
  EXPECT_EQ(none.ToString(), "1.2.3.4:9");
  // The provider is static, so leaving it set would change the addresses later tests in this
  // process see.
  NetAddress::SetLocalAddressProvider({});
  for (const std::string& a : NetAddress::GetLocalIPv4Addresses()) EXPECT_NE(a, "127.0.0.1");
}

}  // namespace
