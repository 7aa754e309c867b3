// Solved output from real pushes: the output pipe, the player factory and the raw file header.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "library/library_rig.h"
#include "tlcore/solver/raw_file_info.h"
#include "tlcore/solver/stageplay_factor.h"

namespace {

using appsolvertest::LibraryRig;
using appsolvertest::SimulatedFullBodySuit;
using tlcore::solver::BaseActor;

// Checks what the solver hands out after device frames of a simulated suit are pushed into it:
// frames to callbacks registered with the library, frames to listeners of the rig's pipe, calls to
// a render provider, and the header of a recorded raw file. The tests that count frames attach
// their receivers before pushing. Their numbers rest on one rule: a device frame is solved when
// the next one arrives and then gives two output frames, so n + 1 pushed frames give 2n.
struct RawFrames {
  int frames = 0;
  int misplaced = 0;  // frames whose floats did not start right behind the 64-byte header
  // Static, so it can be registered as a plain function pointer; self is the RawFrames address
  // given at registration.
  static void Collect(void* self, int, const void* header, const float* data) {
    auto* raw = static_cast<RawFrames*>(self);
    ++raw->frames;
    // Compares addresses and not values, so floats delivered from a separate buffer count as
    // misplaced even when their contents are right.
    if (reinterpret_cast<const std::uint8_t*>(data) !=
        static_cast<const std::uint8_t*>(header) + 64) {
      ++raw->misplaced;
    }
  }
};

TEST(OutputsThroughTheLibrary, TheFloatsOfADataFrameFollowItsHeader) {
  LibraryRig rig;
  BaseActor* actor = rig.AddSuitActor();
  RawFrames bvh, calculation;
  CkRegisterBvhDataBoardcastHandle(&bvh, &RawFrames::Collect);
  CkRegisterCalculatedDataBoardcastHandle(&calculation, &RawFrames::Collect);
  CkEnableBvhDataBoardcast(1);
  CkEnableCalculationDataBoardcast(1);
  rig.Push(actor, 0, 4);
  // Of the four device frames the last still waits for a successor, so three are solved and give 3
  // * 2 = 6 frames.
  EXPECT_EQ(bvh.frames, 6);
  EXPECT_EQ(calculation.frames, 6);
  EXPECT_EQ(bvh.misplaced, 0);
  EXPECT_EQ(calculation.misplaced, 0);
}

TEST(OutputsThroughTheLibrary, ABvhListenerGetsTwoFramesPerDeviceFrameUnlessPaused) {
  LibraryRig rig;
  BaseActor* actor = rig.AddSuitActor();
  std::vector<int> sizes;
  int pausedFrames = 0;
  std::vector<float> centre;
  auto* listener = rig.pipe.CreateListener(0);
  listener->SetBvhDataHandler([&](const auto* frame, int bytes) {
    std::uint16_t count = 0;
    std::memcpy(&count, reinterpret_cast<const std::uint8_t*>(frame) + 6, sizeof count);
    // A length that disagrees with the header's float count is stored negative: the number of
    // entries stays right, and the later check for sizes above 64 fails and shows the bad length.
    // With 8 floats, 96 bytes agree.
    sizes.push_back(bytes == 64 + 4 * count ? bytes : -bytes);
  });
  auto* paused = rig.pipe.CreateListener(0);
  paused->SetBvhDataHandler([&](auto, int) { ++pausedFrames; });
  paused->SetPaused(true);
  auto* mass = rig.pipe.CreateListener(0);
  mass->SetCenterOfMassHandler([&](int, float* xyz) { centre.assign(xyz, xyz + 3); });

  rig.Push(actor, 0, 1);  // a device frame is solved when the next one arrives
  EXPECT_TRUE(sizes.empty());
  for (int n = 1; n <= 5; ++n) {
    rig.Push(actor, n, 1);
    EXPECT_EQ(sizes.size(), static_cast<size_t>(2 * n));
  }
  EXPECT_EQ(pausedFrames, 0);
  for (int size : sizes) EXPECT_GT(size, 64);
  EXPECT_EQ(centre.size(), 3u);

  rig.pipe.DestroyListener(listener);
  rig.pipe.DestroyListener(paused);
  rig.pipe.DestroyListener(mass);
  rig.Push(actor, 6, 1);
  // This push would have solved one more device frame, so staying at 2 * 5 shows that the
  // destroyed listener gets nothing.
  EXPECT_EQ(sizes.size(), 10u);
}

TEST(OutputsThroughTheLibrary, ThePlayerFactoryPassesTheLibrarysPlayerCallsToTheProvider) {
  LibraryRig rig(true);
  appsolvertest::RecordingProvider provider;
  rig.core.SetRenderProvider(&provider);
  BaseActor* actor = rig.AddSuitActor();
  EXPECT_GE(provider.Count("count 1"), 1);
  const char* libraryText = CkGetBvhInheritanceTxt(0);
  // A std::string must not be compared with a null pointer, so a missing text ends the test here.
  ASSERT_NE(libraryText, nullptr);
  {
    std::lock_guard<std::mutex> lock(provider.mutex);
    ASSERT_FALSE(provider.headers.empty());
    EXPECT_EQ(provider.headers.back().first, 0u);
    EXPECT_EQ(provider.headers.back().second, libraryText);
  }
  std::string kept;
  rig.core.GetStageplayFactor()->GetHeaderText(actor, kept);
  EXPECT_EQ(kept, libraryText);

  rig.Push(actor, 0, 1);
  for (int n = 1; n <= 4; ++n) {
    rig.Push(actor, n, 1);
    EXPECT_EQ(provider.Count("frame 0"), 2 * n);
  }
  // The provider is declared after the rig and so is destroyed before it; the core has to let go
  // of it first.
  rig.core.SetRenderProvider(nullptr);
}

TEST(OutputsThroughTheLibrary, TheHeaderOfATwoAvatarRecording) {
  LibraryRig rig;
  rig.core.SetSensorSuitType(1);  // every avatar takes the whole id space
  BaseActor* first = rig.AddSuitActor();
  rig.AddSuitActor();
  rig.solver.SetSensorAcceleratorType(1, 16, first);
  rig.solver.SetSensorAcceleratorType(2, 24, first);
  const std::string path = rig.RecordRawFile();
  ASSERT_FALSE(path.empty());

  const tlcore::solver::RawFileInfo info(path);
  ASSERT_FALSE(info.IsNull());
  // 36 bytes for the file and 1432 for each avatar: 36 + 2864 = 2900.
  EXPECT_EQ(info.ByteSize(), 36u + 2u * 1432u);
  EXPECT_EQ(info.GetAvatarCount(), 2);
  EXPECT_EQ(info.GetFrequency(), 96);
  EXPECT_GT(info.GetFrameCount(), 0);
  EXPECT_EQ(info.GetDeviceType(), 1);
  std::vector<int> bound;
  info.GetAvatarInfo(1).GetBoundBones(bound);
  EXPECT_EQ(bound.size(), SimulatedFullBodySuit().bindings.size());
  for (int avatar = 0; avatar < 2; ++avatar) {
    for (int bone = 0; bone < 167; ++bone) {
      std::int32_t range = 0;
      // The table of 32-bit ranges starts 764 bytes into an avatar's block, and its 167 entries
      // end exactly at the block's end: 764 + 668 = 1432. Avatar 1, bone 2 is read at 36 + 1432 +
      // 764 + 8 = 2240.
      std::memcpy(&range, info.Bytes() + 36 + avatar * 1432 + 764 + 4 * bone, sizeof range);
      const int expected = avatar == 0 && bone == 1 ? 16 : (avatar == 0 && bone == 2 ? 24 : 8);
      EXPECT_EQ(range, expected) << "avatar " << avatar << " bone " << bone;
    }
  }

  const std::string notARecording = rig.folder.File("notes.raw");
  testsupport::writeFileBytes(notARecording, std::vector<std::uint8_t>(200, 'x'));
  EXPECT_TRUE(tlcore::solver::RawFileInfo(notARecording).IsNull());
  EXPECT_TRUE(tlcore::solver::RawFileInfo(rig.folder.File("missing.raw")).IsNull());
}

}  // namespace
