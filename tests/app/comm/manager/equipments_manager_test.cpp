// The process-wide equipments manager and the raw-export pair. No test here starts the serial
// side of the process-wide manager: its lister is the machine's own ports. Its network side starts
// with no usable local address, so it binds nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tlcore/comm/discovery/serialport_manager.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/comm/manager/raw_export_provider.h"

namespace {

using tlcore::comm::EquipmentsManager;
using tlcore::comm::IRawExportProvider;

TEST(EquipmentsManagerInstance, IsOneObjectWhoseImplementationComesBackAfterAFailedStart) {
  EquipmentsManager* manager = EquipmentsManager::GetInstance();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(EquipmentsManager::GetInstance(), manager);

  EquipmentsManager::IEquipmentsDelegate listener;
  EquipmentsManager::IDelegate addressListener;
  manager->SetEquipmentsDelegate(&listener);
  manager->SetDelegate(&addressListener);
  EXPECT_EQ(EquipmentsManager::GetInstance()->GetEquipmentsDelegate(), &listener);
  ASSERT_NE(manager->GetSerialportManager(), nullptr);
  EXPECT_EQ(manager->GetSerialportManager()->FamilyMask(), 5u);  // not started

  // A second start of the network side fails: the implementation goes, and nothing was listed
  // or probed.
  NetAddress::SetLocalAddressProvider([] { return std::vector<std::string>(); });
  EXPECT_TRUE(manager->Initialize(EquipmentsManager::kNetwork));
  EXPECT_FALSE(manager->Initialize(EquipmentsManager::kNetwork));
  NetAddress::SetLocalAddressProvider({});
  EXPECT_EQ(manager->GetSerialportManager(), nullptr);
  EXPECT_EQ(manager->GetEquipmentsDelegate(), nullptr);
  EXPECT_EQ(manager->SetDelegate(nullptr), nullptr);

  // The next GetInstance makes a fresh one: the same object, idle, with no listeners.
  EXPECT_EQ(EquipmentsManager::GetInstance(), manager);
  ASSERT_NE(manager->GetSerialportManager(), nullptr);
  EXPECT_EQ(manager->GetSerialportManager()->FamilyMask(), 5u);
  EXPECT_EQ(manager->GetEquipmentsDelegate(), nullptr);
  EXPECT_EQ(manager->SetDelegate(nullptr), nullptr);
  std::vector<tlcore::comm::Equipment*> list{nullptr};
  manager->GetEquipments(list);  // not initialized: lists nothing and probes nothing
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(manager->GetSerialportManager()->CheckingCount(), 0u);
}

// Records the calls the pair forwards.
class RecordingProvider : public IRawExportProvider {
 public:
  explicit RecordingProvider(std::string name) : name_(std::move(name)) {}
  std::string StartExportRawData() override {
    calls.push_back("start");
    return name_;
  }
  void StopExportRawData() override { calls.push_back("stop"); }
  std::vector<std::string> calls;

 private:
  std::string name_;
};

class RawExportPair : public ::testing::Test {
 protected:
  void SetUp() override { tlcore::comm::setRawExportProvider(nullptr); }
  void TearDown() override { tlcore::comm::setRawExportProvider(nullptr); }
};

TEST_F(RawExportPair, WithoutAProviderStartGivesNoNameAndStopDoesNothing) {
  EXPECT_EQ(EquipmentsManager::StartExportRawData(), "");
  EquipmentsManager::StopExportRawData();
  EXPECT_EQ(tlcore::comm::getRawExportProvider(), nullptr);
}

TEST_F(RawExportPair, ForwardsToTheInstalledProviderWithoutAnyManager) {
  RecordingProvider first("/data/RawData_1.raw"), second("/data/RawData_2.raw");
  EXPECT_EQ(tlcore::comm::setRawExportProvider(&first), nullptr);
  EXPECT_EQ(EquipmentsManager::StartExportRawData(), "/data/RawData_1.raw");
  EquipmentsManager::StopExportRawData();
  EXPECT_EQ(first.calls, (std::vector<std::string>{"start", "stop"}));

  // A provider replaced by another is not called again; removing one that is not installed
  // changes nothing.
  EXPECT_EQ(tlcore::comm::setRawExportProvider(&second), &first);
  EXPECT_FALSE(tlcore::comm::removeRawExportProvider(&first));
  EXPECT_EQ(EquipmentsManager::StartExportRawData(), "/data/RawData_2.raw");
  EXPECT_EQ(first.calls.size(), 2u);
  EXPECT_EQ(second.calls, std::vector<std::string>{"start"});

  EXPECT_TRUE(tlcore::comm::removeRawExportProvider(&second));
  EXPECT_EQ(EquipmentsManager::StartExportRawData(), "");
  EquipmentsManager::StopExportRawData();
  EXPECT_EQ(second.calls, std::vector<std::string>{"start"});
}

}  // namespace
