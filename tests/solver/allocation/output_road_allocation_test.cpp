// The output road (BVH and calculation data frames, contacts, props, centre of mass, body swing,
// gestures, the 3D player and the file exports) must not allocate per frame once warmed up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "counted_allocations.h"
#include "stagelet/stageplay_factory.h"
#include "support/ck_fixture.h"
#include "support/temp_folder.h"

namespace {

// What reached the client, counted without allocating.
struct Received {
  // Plain counters, so that the callbacks add no allocations of their own to the measured frames.
  int bvhFrames = 0;
  int calcFrames = 0;
  int contactRecords = 0;
  int propRecords = 0;
  int texts = 0;
  int playerFrames = 0;
};

// A player that only counts what the library sends it.
class CountingPlayer : public tlcore::solver::stage_play::IStageplayFactory {
 public:
  explicit CountingPlayer(Received& received) : received_(received) {}
  bool Create(unsigned, unsigned, unsigned) override { return true; }
  void Destroy(unsigned, unsigned, unsigned) override {}
  void SetRolesNumber(unsigned) override {}
  bool SetHeaderText(const char*, unsigned) override { return true; }
  void FlushFrame(const Commora::BVH_FRAME*, unsigned) override { ++received_.playerFrames; }
  void LightenJoins(const int*, unsigned, unsigned) override {}
  void PutGravity(const Commora::BVH_POSITION*, unsigned) override {}
  bool SetHeader(const void*, unsigned) override { return false; }
  void StickContact(const Commora::BVH_STICKCONTACT*, unsigned, unsigned) override {}

 private:
  // Held by reference: the test reads the same counters that the callbacks raise, and they have to
  // outlive the player.
  Received& received_;
};

// Turns the user pointer given at registration back into the counters. Each registration must
// therefore pass a Received, as the cast is unchecked.
Received& of(void* user) { return *static_cast<Received*>(user); }
void onBvh(void* user, int, const void*, const float*) { ++of(user).bvhFrames; }
void onCalc(void* user, int, const void*, const float*) { ++of(user).calcFrames; }
void onContacts(void* user, int, const ContactData*) { ++of(user).contactRecords; }
void onProp(void* user, int, const PropData*) { ++of(user).propRecords; }
void onText(void* user, int, const char*) { ++of(user).texts; }

class OutputRoadAllocation : public CkLibTest {
 protected:
  // Binds the 21 body sensors and then sensor 40 to prop 0 of avatar 0. ids_ ends with 22 ids, so
  // each pushed device frame carries the prop's samples along with the body's.
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkCreateAvatar(), 0);
    ids_ = allocation_test::bindFullBody();
    ASSERT_EQ(CkPropBindSensor(0, 0, 40), 1);
    ids_.push_back(40);
    ASSERT_EQ(CkPropHandleNodeAsBVHPart(0, 0, 1), 1);
  }

  std::vector<std::uint8_t> ids_;
  Received received_;
};

// Turns on all these outputs at once, so a single allocation in any of them makes the sum differ
// from 0.
TEST_F(OutputRoadAllocation, EveryCallbackAndThePlayerAllocateNothing) {
  CkRegisterBvhDataBoardcastHandle(&received_, onBvh);
  CkRegisterCalculatedDataBoardcastHandle(&received_, onCalc);
  CkRegisterContactDataCallback(&received_, onContacts);
  CkRegisterPropDataCallbackHandle(&received_, onProp);
  CkRegisterBodyCenterMassCallback(&received_, onText);
  CkRegisterBodySwingVectorCallback(&received_, onText);
  CkRegisterActionRecognitionStringDataBoardcastHandle(&received_, onText);
  CkEnableBvhDataBoardcast(1);
  CkEnableCalculationDataBoardcast(1);
  CkEnableBodyCenterMassDataBoardcast(1);
  CkEnableActionRecognition(1);
  CountingPlayer player(received_);
  // With no header delay the player is expected to receive frames from the first solved one on,
  // which the exact count below relies on.
  ck::g_manager->PlayerBridge().SetHeaderDelay(std::chrono::milliseconds(0));
  ASSERT_NE(CkCreateStageplay(&player), 0u);
  CkEnableRendering(1);

  // 5 + 40 = 45 device frames are pushed. A device frame is completed by the one after it, so 44
  // are solved, with two samples each: 88 calls. The counters run during the warm-up as well,
  // hence 2 * 44 and not 2 * 40.
  EXPECT_EQ(allocation_test::allocationsOfLaterFrames(ids_, 5, 40), 0);
  EXPECT_EQ(received_.bvhFrames, 2 * 44);
  EXPECT_EQ(received_.calcFrames, 2 * 44);
  EXPECT_EQ(received_.contactRecords, 2 * 44);
  EXPECT_EQ(received_.propRecords, 2 * 44);
  // Three text callbacks share this counter, so the test asks only that some text arrived.
  EXPECT_GT(received_.texts, 0);
  EXPECT_EQ(received_.playerFrames, 2 * 44);
  // The player is a local object whose address the library was given, so the stage play is closed
  // before the object goes out of scope.
  CkCloseStageplay();
}

TEST_F(OutputRoadAllocation, FileExportsAllocateNothingPerFrame) {
  testsupport::TempFolder folder("cklib_alloc");
  testsupport::ScopedCurrentFolder inFolder(folder.Path());
  // The exports are opened before the warm-up, so what opening a file allocates stays outside the
  // counted scopes. The same holds for the stop calls after the measurement.
  ASSERT_NE(CkExportBvhData(0), nullptr);
  ASSERT_NE(CkExportCalculationData(0), nullptr);
  ASSERT_NE(CkExportRawData(), nullptr);
  ASSERT_NE(CkExportRawDataTxt(0, 3), nullptr);

  EXPECT_EQ(allocation_test::allocationsOfLaterFrames(ids_, 5, 40), 0);
  CkStopExportBvhData(0);
  CkStopExportCalculationData(0);
  CkStopExportRawData();
  CkStopExportRawDataTxt(0);
  // One file for each of the four exports, all in the temporary folder that was made current.
  EXPECT_EQ(folder.Entries().size(), 4u);
}

}  // namespace
