// Joint maps: how a clip whose skeleton names its joints differently drives the suit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "suitsim_fixture.h"

namespace {

using namespace suitsimtest;

// The built-in map written as a mapping file, with some joints renamed.
std::string mapText(const std::map<std::string, std::string>& renamed) {
  const suitsim::JointMap builtin = suitsim::builtinJointMap();
  std::string text = "# standard bone, clip joint\n";
  for (int bone = 0; bone < ck::kSegmentCount; ++bone) {
    std::string joint = builtin.joints[static_cast<size_t>(bone)];
    if (joint.empty()) continue;
    if (renamed.count(joint)) joint = renamed.at(joint);
    text += std::string(ck::standardBoneName(bone)) + "  " + joint + "   # bone " +
            std::to_string(bone) + "\n";
  }
  return text;
}

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const suitsim::Error& e) {
    return e.what();
  }
  return "no error";
}

// A skeleton that calls its upper arm "LeftUpArm", its forearm "LeftElbow" and its chest "Chest"
// drives the same suit once a mapping file says so: not a line of code changes.
TEST(SuitSimJointMap, MappingFileDrivesASkeletonWithOtherNames) {
  const std::map<std::string, std::string> renamed = {
      {"LeftArm", "LeftUpArm"}, {"LeftForeArm", "LeftElbow"}, {"Spine1", "Chest"}};
  suitsim::Clip other = jumpsClip();
  for (suitsim::ClipJoint& j : other.joints)
    if (renamed.count(j.name)) j.name = renamed.at(j.name);

  const suitsim::Options options = shortRun(0.3);
  const suitsim::JointMap map = suitsim::parseJointMap(mapText(renamed));
  EXPECT_EQ(map.joints[ck::kLeftArm], "LeftUpArm");
  EXPECT_EQ(map.joints[ck::kSpine2], "Chest");
  const suitsim::Recording a = suitsim::simulate(other, map, options);
  const suitsim::Recording b = suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);
  EXPECT_EQ(a.packetStream(), b.packetStream());
  // The built-in names no longer fit the renamed skeleton.
  EXPECT_THROW(suitsim::simulate(other, suitsim::builtinJointMap(), options), suitsim::Error);
}

// A clip from another skeleton entirely (its upper arm is "LeftShoulder", its forearm "LeftElbow",
// its chest "Chest", 100 frames per second) strikes the postures and drives the suit through the
// mapping file kept beside the simulator.
TEST(SuitSimJointMap, AnotherSkeletonDrivesTheSuitThroughItsMappingFile) {
  const suitsim::Clip boxing = suitsim::loadClip(suitsim::clipPath("Boxing_Toes.bvh"));
  const suitsim::JointMap map =
      suitsim::readJointMapFile(std::string(TK_SUITSIM_MAP_DIR) + "/boxing_toes.map");
  EXPECT_EQ(map.joints[ck::kLeftArm], "LeftShoulder");
  EXPECT_EQ(map.joints[ck::kLeftForeArm], "LeftElbow");
  suitsim::Options options = shortRun(1.0);
  options.postures = {suitsim::Posture::TPose};
  const suitsim::Recording rec = suitsim::simulate(boxing, map, options);
  const suitsim::SampleTruth& t = rec.truth[50];
  const auto at = [&](int bone) { return vec(t.bones[static_cast<size_t>(bone)].position); };
  EXPECT_GT(at(ck::kLeftHand).x() - at(ck::kLeftArm).x(), 0.4);  // arms out to the sides
  EXPECT_LT(at(ck::kRightHand).x() - at(ck::kRightArm).x(), -0.4);
  EXPECT_NEAR(at(ck::kHips).z(), 0, 1e-5);  // standing at hip height
  EXPECT_GT(at(ck::kHead).z(), -0.9);
  EXPECT_LT(at(ck::kHead).z(), -0.5);
  EXPECT_NEAR(rec.segments.back().sampleCount / 96.0, 1.0, 2.0 / 96);
}

// A joint the clip does not have is named in the error, with the bone that asked for it.
TEST(SuitSimJointMap, UnknownJointIsAClearError) {
  const std::string path = ::testing::TempDir() + "suitsim_unknown_joint.map";
  {
    std::ofstream out(path);
    out << mapText({{"LeftArm", "LeftUpArm"}});
  }
  const suitsim::JointMap map = suitsim::readJointMapFile(path);
  std::remove(path.c_str());
  const std::string message = errorOf([&] { suitsim::simulate(jumpsClip(), map, shortRun(0.3)); });
  EXPECT_NE(message.find("\"LeftUpArm\""), std::string::npos) << message;
  EXPECT_NE(message.find("LeftArm"), std::string::npos) << message;
  EXPECT_NE(message.find("01_01.bvh"), std::string::npos) << message;
}

struct BadMap {
  const char* name;
  std::string text;
  const char* expected;  // a piece of the message
};
void PrintTo(const BadMap& c, std::ostream* os) { *os << c.name; }

class SuitSimBadJointMap : public ::testing::TestWithParam<BadMap> {};

TEST_P(SuitSimBadJointMap, IsRefusedWithTheLineAndTheFault) {
  const std::string message = errorOf([&] { suitsim::parseJointMap(GetParam().text, "test.map"); });
  EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SuitSimBadJointMap,
    ::testing::Values(BadMap{"UnknownBone", "Hips Hips\n\nLeftWing LeftArm\n",
                             "test.map line 3: \"LeftWing\" is not a body bone"},
                      BadMap{"BoneBeyondTheBody", "21 RightToeBase\n", "\"21\" is not a body bone"},
                      BadMap{"NoJoint", "Hips\n", "line 1: bone \"Hips\" names no clip joint"},
                      BadMap{"TooManyWords", "Hips Hips Pelvis\n", "line 1: expected"},
                      BadMap{"Twice", "Head Head\n15 Neck1\n",
                             "line 2: bone \"15\" is mapped twice"}),
    [](const ::testing::TestParamInfo<BadMap>& info) { return info.param.name; });

// A bone that carries a sensor in the chosen suit must be placed; others may stay out.
TEST(SuitSimJointMap, SensorBoneWithoutAJointIsAnErrorOnlyWhereItCarriesASensor) {
  suitsim::JointMap map = suitsim::builtinJointMap();
  map.joints[ck::kHead].clear();
  suitsim::Options options = shortRun(0.3);
  const std::string message = errorOf([&] { suitsim::simulate(jumpsClip(), map, options); });
  EXPECT_NE(message.find("bone Head carries a sensor"), std::string::npos) << message;
  options.mode = suitsim::Mode::LowerBody;
  const suitsim::Recording rec = suitsim::simulate(jumpsClip(), map, options);
  EXPECT_FALSE(rec.truth[0].bones[ck::kHead].placed);
  EXPECT_TRUE(rec.truth[0].bones[ck::kLeftFoot].placed);
}

TEST(SuitSimJointMap, MissingFilesAreClearErrors) {
  EXPECT_NE(errorOf([] {
              suitsim::readJointMapFile("/nonexistent/joints.map");
            }).find("/nonexistent/joints.map"),
            std::string::npos);
  EXPECT_NE(
      errorOf([] { suitsim::loadClip("/nonexistent/clip.bvh"); }).find("/nonexistent/clip.bvh"),
      std::string::npos);
}

// The sensor sets of the four combination modes: each satisfies the library's binding check of
// its mode, and the full-body suit is the 17-sensor one.
TEST(SuitSimJointMap, SensorSetsOfTheCombinationModes) {
  using suitsim::Mode;
  EXPECT_EQ(suitsim::sensorBones(Mode::FullBody).size(), 17u);
  EXPECT_EQ(suitsim::sensorBones(Mode::LowerBody), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  const auto has = [](Mode m, int bone) {
    const auto& b = suitsim::sensorBones(m);
    return std::find(b.begin(), b.end(), bone) != b.end();
  };
  for (Mode m : {Mode::ArmOnly, Mode::UpperBody, Mode::FullBody})
    EXPECT_TRUE(has(m, 8) || has(m, 9) || has(m, 12) || has(m, 13));
  for (Mode m : {Mode::UpperBody, Mode::FullBody}) EXPECT_TRUE(has(m, 0) && has(m, 18));
  for (Mode m : {Mode::FullBody, Mode::LowerBody})
    EXPECT_TRUE(has(m, 0) && has(m, 1) && has(m, 2) && has(m, 4) && has(m, 5));
  EXPECT_TRUE(has(Mode::FullBody, 15) && has(Mode::UpperBody, 15));  // the head-bend posture
}

}  // namespace
