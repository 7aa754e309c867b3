/*
 * Drives gesture recognition and the body swing text from outside, by feeding made-up sensor
 * frames to avatars of a MultiAvatarManager. FrameFeeder hands whole frames to the avatar's input,
 * and the texts that result come back through the manager's callbacks into vectors filled by
 * keepText. The fixture turns recognition on and registers the callback before each test, so a
 * test only has to choose the suit type, feed frames and look at the collected texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ck/base/standard_bone_table.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace {

using ck::Avatar;
using Eigen::Vector3f;

struct Text {
  int avatar;
  std::string text;
};

// The user data must be the address of a std::vector<Text>, as the cast is unchecked. The text is
// copied into a string, so the entry does not depend on the caller's buffer afterwards.
void keepText(void* userData, int avatar, const char* text) {
  static_cast<std::vector<Text>*>(userData)->push_back({avatar, text});
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Feeds parsed half-frames to an avatar: every bone at rest except what a frame sets.
class FrameFeeder {
 public:
  FrameFeeder() {
    // At rest a bone has the identity rotation (first component 1), an acceleration of 1 along z
    // and no rate. The arrays start out as zeros, so only these two values need setting.
    for (int b = 0; b < ck::kBoneCount; ++b) {
      quaternions_[b][0] = 1;
      accelerations_[b][2] = 1;
    }
  }

  // A bone given here moves for this one frame and is put back to rest after it. Values placed
  // with Set stay until the next Set, which is how several bones can move in the same frame. The
  // frame id rises with each call, whichever avatar is fed.
  void Feed(Avatar& avatar, int bone = -1, Eigen::Vector3f rate = Eigen::Vector3f::Zero(),
            Eigen::Vector3f acceleration = {0, 0, 1}) {
    if (bone >= 0) Set(bone, rate, acceleration);
    avatar.Input().OnRawPackParsed(frameId_++, quaternions_, accelerations_, rates_);
    if (bone >= 0) Set(bone, Eigen::Vector3f::Zero(), {0, 0, 1});
  }
  void Set(int bone, Eigen::Vector3f rate, Eigen::Vector3f acceleration) {
    rates_[bone][0] = rate.x();
    rates_[bone][1] = rate.y();
    rates_[bone][2] = rate.z();
    accelerations_[bone][0] = acceleration.x();
    accelerations_[bone][1] = acceleration.y();
    accelerations_[bone][2] = acceleration.z();
  }

 private:
  int frameId_ = 0;
  float quaternions_[ck::kBoneCount][4] = {};
  float accelerations_[ck::kBoneCount][3] = {};
  float rates_[ck::kBoneCount][3] = {};
};

class AvatarGestures : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_.Switches().actionRecognition = 1;
    manager_.Callbacks().actionRecognition.Set(&actions_, keepText);
  }

  // A flick of the right hand about the given axis of its sensor.
  void Fire(Eigen::Vector3f axis) {
    // The rate climbs to 20 and falls again, and that maximum is the peak expected in the text.
    // Twenty frames at rest follow before a test looks at the result.
    for (float v : {5.0f, 14.0f, 20.0f, 9.0f}) feeder_.Feed(avatar_, 10, axis * v);
    for (int i = 0; i < 20; ++i) feeder_.Feed(avatar_);
  }

  // Members are initialised in the order of declaration, so the manager has to stand before the
  // reference that calls CreateAvatar on it.
  ck::MultiAvatarManager manager_;
  Avatar& avatar_ = *manager_.CreateAvatar();
  FrameFeeder feeder_;
  std::vector<Text> actions_;
};

struct SuitCase {
  int suitType;
  Eigen::Vector3f axis = Eigen::Vector3f::Zero();  // sensor axis of the flick
  bool reported;
};

class AvatarFireBySuit : public AvatarGestures, public ::testing::WithParamInterface<SuitCase> {};

TEST_P(AvatarFireBySuit, IsSeenAboutTheSuitsOwnAxis) {
  manager_.SetSensorSuitType(GetParam().suitType);
  feeder_.Feed(avatar_);
  Fire(GetParam().axis);
  if (!GetParam().reported) {
    EXPECT_TRUE(actions_.empty());
    return;
  }
  ASSERT_EQ(actions_.size(), 1u);
  EXPECT_EQ(actions_[0].avatar, 0);
  EXPECT_TRUE(startsWith(actions_[0].text, "R P2 20 ")) << actions_[0].text;
  EXPECT_EQ(actions_[0].text.substr(actions_[0].text.size() - 2), "||");
}

// The same flick is fed about both axes for each suit: suit 0 reports it about x and suit 1 about
// y. The cases expecting nothing show that the axis is really taken into account.
INSTANTIATE_TEST_SUITE_P(Suits, AvatarFireBySuit,
                         ::testing::Values(SuitCase{0, {1, 0, 0}, true},
                                           SuitCase{0, {0, 1, 0}, false},
                                           SuitCase{1, {0, 1, 0}, true},
                                           SuitCase{1, {1, 0, 0}, false}));

TEST_F(AvatarGestures, ADoubleTapOfBothHandsIsReportedAsADoubleClap) {
  manager_.SetSensorSuitType(0);
  feeder_.Feed(avatar_);
  const Eigen::Vector3f knock{0, 0, 9};
  // Each hand: a knock, 12 frames settling, a second knock, 13 frames at rest; the left hand
  // starts 10 frames after the right.
  for (int f = 0; f < 100; ++f) {
    // The right hand knocks at frames 0 and 13, and the left, through f - 10, at 10 and 23. A
    // negative frame matches neither, so the left hand rests before its start. After the last
    // knock 76 frames at rest remain for a late or second report to appear.
    auto at = [](int frame) { return frame == 0 || frame == 13; };
    feeder_.Set(10, Eigen::Vector3f::Zero(), at(f) ? knock : Eigen::Vector3f{0, 0, 1});
    feeder_.Set(14, Eigen::Vector3f::Zero(), at(f - 10) ? knock : Eigen::Vector3f{0, 0, 1});
    feeder_.Feed(avatar_);
  }
  // One text for four knocks: the taps of the single hands are not reported as well. It names the
  // left hand, gesture 6 and the knock's strength of 9.
  ASSERT_EQ(actions_.size(), 1u);
  EXPECT_TRUE(startsWith(actions_[0].text, "L P6 9 ")) << actions_[0].text;
}

// Fire feeds 24 frames, enough for a swing text to fall due, so the empty list shows that the
// switch also silences the body swing callback.
TEST_F(AvatarGestures, NothingIsRecognisedWhileTheSwitchIsOff) {
  std::vector<Text> swings;
  manager_.Callbacks().bodySwing.Set(&swings, keepText);
  manager_.Switches().actionRecognition = 0;
  manager_.SetSensorSuitType(0);
  Fire({1, 0, 0});
  EXPECT_TRUE(actions_.empty());
  EXPECT_TRUE(swings.empty());
}

// Counted from 0 over both avatars, texts fall on frames 0, 20 and 40. Frame 0 belongs to the
// first avatar, frames 1 to 20 to the second, 21 to 39 to the first again and 40 to the second,
// which gives the avatars 0, 1, 1.
TEST_F(AvatarGestures, TheBodySwingTextGoesOutEveryTwentiethFrameOfAllAvatars) {
  Avatar& second = *manager_.CreateAvatar();
  std::vector<Text> swings;
  manager_.Callbacks().bodySwing.Set(&swings, keepText);
  feeder_.Feed(avatar_);
  for (int i = 0; i < 20; ++i) feeder_.Feed(second);
  for (int i = 0; i < 19; ++i) feeder_.Feed(avatar_);
  feeder_.Feed(second);
  ASSERT_EQ(swings.size(), 3u);
  EXPECT_EQ(swings[0].avatar, 0);
  EXPECT_TRUE(startsWith(swings[0].text, "AID0-vect_Body18:")) << swings[0].text;
  EXPECT_EQ(swings[1].avatar, 1);
  EXPECT_TRUE(startsWith(swings[1].text, "AID1-vect_Body18:")) << swings[1].text;
  EXPECT_EQ(swings[2].avatar, 1);
  for (const Text& t : swings) {
    EXPECT_EQ(t.text.substr(t.text.size() - 3), " ||");
    // The solver's Spine2 vector, normalised.
    float x = 0, y = 0, z = 0;
    // The avatar number is read with %*d, which stores nothing and is not counted, so a full match
    // returns 3. The tolerance below leaves room for the rounding of the printed values.
    ASSERT_EQ(std::sscanf(t.text.c_str(), "AID%*d-vect_Body18:%f %f %f", &x, &y, &z), 3) << t.text;
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0f, 0.003f) << t.text;
  }
}

}  // namespace
