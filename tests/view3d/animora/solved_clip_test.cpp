// Posing frames that CkLib solved from a simulated suit playing a recorded motion clip, in every
// rotation order, against Assimp's reading of the same header and frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CkLib.h"
#include "e2e/scenario.h"
#include "e2e/session.h"
#include "framewell/actor_frame_manager.h"
#include "posing_support.h"

namespace {

constexpr unsigned kActor = 2;
constexpr double kToleranceCm = 0.01;
// Frames of the solved clip that are posed: spread over the clip's motion.
constexpr int kFramesPosed = 4;

class SolvedClip : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    // A second of the clip after the T pose, which is all the calibration the pose needs.
    suitsim::Options options = e2e::scenarioOptions(false, 2.0, 1.0);
    options.postures = {suitsim::Posture::TPose};
    recording_ = std::make_unique<suitsim::Recording>(
        suitsim::simulate(suitsim::clipPath("01_01.bvh"), options));
  }
  static void TearDownTestSuite() { recording_.reset(); }
  void TearDown() override {
    CkLibRelease();
    Framewell::ActorFrameManager::ReleasIns();
  }

  static std::unique_ptr<suitsim::Recording> recording_;
};

std::unique_ptr<suitsim::Recording> SolvedClip::recording_;

// Orders 0 to 5, each with and without displacement.
TEST_P(SolvedClip, FramesPoseEveryJointWhereAssimpDoes) {
  const int order = GetParam() / 2;
  const bool displacement = GetParam() % 2 == 0;
  CkLibRelease();
  CkLibInit();
  CkSetBvhDataFormat(displacement ? 1 : 0, order);
  const e2e::SessionResult session = e2e::runSession(*recording_);
  ASSERT_EQ(session.error, "");
  ASSERT_EQ(session.channelCount, displacement ? 59 * 6 : 59 * 3 + 3);
  const int solved = static_cast<int>(session.bvhChannels.size()) / session.channelCount;
  const int first = session.clipFirstFrame;
  ASSERT_GT(solved - first, kFramesPosed);

  const posing::Character character = posing::makeCharacter(session.hierarchy, kActor);
  for (int k = 0; k < kFramesPosed; ++k) {
    const int index = first + (solved - 1 - first) * k / (kFramesPosed - 1);
    SCOPED_TRACE("solved frame " + std::to_string(index));
    const auto begin =
        session.bvhChannels.begin() + static_cast<std::ptrdiff_t>(index) * session.channelCount;
    const std::vector<float> frame(begin, begin + session.channelCount);
    posing::writeFrame(kActor, frame);
    posing::updateScene(character.root.get());
    const auto expected = posing::assimpPositions(session.hierarchy, frame);
    const auto posed = posing::boneWorldPositions(character.root.get());
    int compared = 0;
    for (const posing::TextJoint& joint : posing::scanJoints(session.hierarchy)) {
      if (joint.endSite) continue;
      ASSERT_EQ(expected.count(joint.name), 1u) << joint.name;
      EXPECT_LT((posed.at(joint.name) - expected.at(joint.name)).length(), kToleranceCm)
          << joint.name;
      ++compared;
    }
    EXPECT_EQ(compared, 59);
  }
}

INSTANTIATE_TEST_SUITE_P(AllOrdersBothFormats, SolvedClip, ::testing::Range(0, 12),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Order" + std::to_string(info.param / 2) +
                                  (info.param % 2 == 0 ? "WithDisplacement"
                                                       : "WithoutDisplacement");
                         });

}  // namespace
