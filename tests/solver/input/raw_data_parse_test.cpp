/*
 * Checks the parser on short, readable sequences: packets go in by frame id and bone, and the
 * recorder keeps the half-frames that come out. Expected values come from decoding the same
 * generated packet again with a fresh table, so the tests cover collecting, repeating and filling
 * rather than the decoding itself. Since a frame is handed on when a different id arrives, most
 * tests push one more frame than they expect back. Half-frame ids are twice the frame id, plus one
 * for the second half.
 */
#include "ck/input/raw_data_parse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "ck/input/sensor_binding_table.h"
#include "support/sensor_samples.h"

namespace {

using testsupport::Bytes;

// Keeps a copy of every half-frame handed on.
class Recorder : public ck::IRawPackParsedHandleDelegate {
 public:
  // The frame sits behind a pointer, so a growing vector moves pointers instead of whole frames.
  struct Call {
    int id;
    std::unique_ptr<ck::BoneSampleFrame> frame;
  };
  void OnRawPackParsed(int id, const float (*q)[4], const float (*a)[3],
                       const float (*g)[3]) override {
    auto frame = std::make_unique<ck::BoneSampleFrame>();
    std::memcpy(frame->quaternions, q, sizeof frame->quaternions);
    std::memcpy(frame->accelerations, a, sizeof frame->accelerations);
    std::memcpy(frame->angularRates, g, sizeof frame->angularRates);
    calls.push_back({id, std::move(frame)});
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const Call& c : calls) ids.push_back(c.id);
    return ids;
  }
  std::vector<Call> calls;
};

class Parser : public ::testing::Test {
 protected:
  void SetUp() override {
    parser_.SetDelegate(&recorder_);
    parser_.SetScaleTable(&scale_);
    parser_.SetBindingTable(&binding_);
    parser_.SetFeedingFlag(&feeding_);
  }
  // Binds sensor id = bone + 1.
  void Bind(std::initializer_list<int> bones) {
    for (int b : bones) binding_.Bind(b, b + 1);
  }
  // Pushes one packet per bound bone of the list, for the frame id.
  void Frame(int frameId, std::initializer_list<int> bones) {
    for (int b : bones) {
      const Bytes p = testsupport::deviceFrame(static_cast<std::uint8_t>(frameId),
                                               {static_cast<std::uint8_t>(b + 1)});
      parser_.OnRawPacket(p.data(), b);
    }
  }
  // What the parser must hold for a bone after a frame: the decoded sample of its packet.
  static ck::DecodedSample Decoded(int frameId, int bone, int half) {
    const Bytes p = testsupport::deviceFrame(static_cast<std::uint8_t>(frameId),
                                             {static_cast<std::uint8_t>(bone + 1)});
    ck::LastGoodQuaternions table;
    ck::ResetLastGoodQuaternions(table);
    ck::DecodedSample samples[2];
    ck::DecodeSensorPayload(table, p[3], p.data() + ck::kPayloadOffset, samples);
    return samples[half];
  }
  // Samples one axis of each vector. The divisor 256 fits the scale table as constructed, so a raw
  // 256 reads as 1.0; a test that sets another accelerator type could not use this helper.
  static void ExpectBoneIs(const ck::BoneSampleFrame& f, int bone, const ck::DecodedSample& s) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.quaternions[bone][i], s.quaternion[i]) << bone;
    EXPECT_FLOAT_EQ(f.accelerations[bone][0], s.rawAcceleration[0] / 256.0f) << bone;
    EXPECT_FLOAT_EQ(f.angularRates[bone][1], s.rawAngularRate[1] * 0.017453f) << bone;
  }
  // Compares bits, since a filled bone must be a plain copy of its source.
  static bool SameBone(const ck::BoneSampleFrame& f, int a, int b) {
    return std::memcmp(f.quaternions[a], f.quaternions[b], sizeof f.quaternions[a]) == 0 &&
           std::memcmp(f.accelerations[a], f.accelerations[b], sizeof f.accelerations[a]) == 0 &&
           std::memcmp(f.angularRates[a], f.angularRates[b], sizeof f.angularRates[a]) == 0;
  }

  // The parser holds the addresses of the members above it, so it is declared last and destroyed
  // first.
  Recorder recorder_;
  ck::SensorScaleTable scale_;
  ck::SensorBindingTable binding_;
  std::atomic<int> feeding_{0};
  ck::RawDataParse parser_;
};

TEST_F(Parser, FrameIsHandedOnWhenTheNextFrameBegins) {
  Bind({0, 18});
  Frame(5, {0, 18});
  EXPECT_TRUE(recorder_.calls.empty()) << "the first frame waits for the next id";
  // One packet with a new id is enough to close frame 5; bone 18 need not report again.
  Frame(6, {0});
  ASSERT_EQ(recorder_.Ids(), (std::vector<int>{10, 11}));
  ExpectBoneIs(*recorder_.calls[0].frame, 0, Decoded(5, 0, 0));
  ExpectBoneIs(*recorder_.calls[0].frame, 18, Decoded(5, 18, 0));
  ExpectBoneIs(*recorder_.calls[1].frame, 0, Decoded(5, 0, 1));
  ExpectBoneIs(*recorder_.calls[1].frame, 18, Decoded(5, 18, 1));
}

TEST_F(Parser, HalfFrequencyModeHandsOnOnlyTheSecondHalf) {
  Bind({0});
  parser_.SetHalfFrequencyMode(true);
  Frame(1, {0});
  Frame(2, {0});
  Frame(3, {0});
  // Frames 1 and 2 give 2*1+1 and 2*2+1. Frame 3 is still being collected.
  EXPECT_EQ(recorder_.Ids(), (std::vector<int>{3, 5}));
  ExpectBoneIs(*recorder_.calls[0].frame, 0, Decoded(1, 0, 1));
}

TEST_F(Parser, FrameIdWrapsFrom255To0) {
  Bind({0});
  Frame(254, {0});
  Frame(255, {0});
  Frame(0, {0});
  Frame(1, {0});
  // Any change of id closes a frame, so 255 to 0 needs no special case. The doubled ids restart at
  // 0 as well.
  EXPECT_EQ(recorder_.Ids(), (std::vector<int>{508, 509, 510, 511, 0, 1}));
}

TEST_F(Parser, LatePacketOfAnOlderFrameStartsANewFrame) {
  Bind({0});
  Frame(7, {0});
  Frame(6, {0});
  Frame(7, {0});
  // Ids are compared for difference, not order. The second frame 7 is a frame of its own and still
  // waits at the end.
  EXPECT_EQ(recorder_.Ids(), (std::vector<int>{14, 15, 12, 13}));
}

TEST_F(Parser, SensorMissingFromAFrameRepeatsTheLastHandedValues) {
  Bind({0, 18});
  Frame(1, {0, 18});
  Frame(2, {0});  // sensor of bone 18 is silent in frame 2
  Frame(3, {0});
  ASSERT_EQ(recorder_.Ids(), (std::vector<int>{2, 3, 4, 5}));
  // Both halves of frame 2 repeat what frame 1 handed on last: its second sample.
  ExpectBoneIs(*recorder_.calls[2].frame, 18, Decoded(1, 18, 1));
  ExpectBoneIs(*recorder_.calls[3].frame, 18, Decoded(1, 18, 1));
  ExpectBoneIs(*recorder_.calls[2].frame, 0, Decoded(2, 0, 0));
}

// Fill of bones without a sensor: which bone each filled bone copies, for a binding.
struct FillCase {
  const char* name;
  std::vector<int> bound;
  std::vector<std::pair<int, int>> copies;  // (bone, source) after the fill
  std::vector<int> keepOwn;                 // bound bones that keep their own sample
};

class UnboundFill : public Parser, public ::testing::WithParamInterface<FillCase> {};

TEST_P(UnboundFill, CopiesFromTheRightBone) {
  const FillCase& c = GetParam();
  // Bind and Frame take initializer lists, which a vector cannot be turned into, so their steps
  // are repeated here.
  for (int b : c.bound) binding_.Bind(b, b + 1);
  for (int b : c.bound) {
    const Bytes p = testsupport::deviceFrame(1, {static_cast<std::uint8_t>(b + 1)});
    parser_.OnRawPacket(p.data(), b);
  }
  // Closes frame 1. Its two half-frames, ids 2 and 3, are the ones checked.
  Frame(2, {c.bound.front()});
  ASSERT_EQ(recorder_.calls.size(), 2u);
  for (const auto& call : recorder_.calls) {
    const ck::BoneSampleFrame& f = *call.frame;
    for (auto [bone, source] : c.copies) {
      EXPECT_TRUE(SameBone(f, bone, source)) << bone << " from " << source;
    }
    for (int bone : c.keepOwn) {
      // The lowest bit of the id selects the half: 2 is the first sample and 3 the second.
      ExpectBoneIs(f, bone, Decoded(1, bone, call.id & 1));
    }
  }
}

// The last argument turns each case name into part of the test name, so names must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Bindings, UnboundFill,
    ::testing::Values(
        FillCase{"HipsOnly",
                 {0},
                 {{18, 0},  {1, 0},   {2, 1},   {3, 2},  {4, 0},   {5, 4},   {6, 5},
                  {7, 18},  {8, 7},   {9, 8},   {10, 9}, {11, 18}, {12, 11}, {13, 12},
                  {14, 13}, {19, 18}, {17, 18}, {20, 0}, {16, 18}, {15, 18}},
                 {0}},
        FillCase{"SpineAndHeadWithoutHips",
                 {18, 15, 2},
                 {{20, 18}, {16, 15}, {19, 18}, {17, 18}, {1, 0}, {3, 2}},
                 {18, 15, 2}},
        FillCase{"FullLegChains",
                 {0, 1, 4, 18},
                 {{2, 1}, {3, 2}, {5, 4}, {6, 5}, {20, 0}, {7, 18}},
                 {0, 1, 4, 18}},
        FillCase{"HandBonesAlwaysFollowTheHand",
                 {10, 25, 29, 14, 60},
                 {{25, 10}, {29, 10}, {34, 10}, {39, 10}, {44, 10}, {56, 14}, {60, 14}, {75, 14}},
                 {10, 14}},
        FillCase{"Fingers",
                 {10, 26, 31, 30, 36, 57, 58, 62},
                 {{27, 26}, {32, 31}, {37, 36}, {35, 36}, {63, 62}, {61, 62}},
                 {26, 31, 30, 36, 57, 58, 62}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

TEST_F(Parser, PushedSamplesAreHandedOnWithTheirFrameIdUnchanged) {
  Bind({0});
  const float q[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  const std::int16_t acc[3] = {0, 0, 256};
  const std::int16_t gyro[3] = {10, 20, 30};
  parser_.PushSensorSample(77, q, acc, gyro, 0);
  EXPECT_TRUE(recorder_.calls.empty());
  parser_.EmitCurrentFrame();
  // The pushed id goes out as 77, not doubled as ids from packets are.
  ASSERT_EQ(recorder_.Ids(), (std::vector<int>{77}));
  const ck::BoneSampleFrame& f = *recorder_.calls[0].frame;
  EXPECT_EQ(f.quaternions[0][1], 0.5f);
  EXPECT_FLOAT_EQ(f.accelerations[0][2], 1.0f);
  EXPECT_FLOAT_EQ(f.angularRates[0][2], 30 * 0.017453f);
  EXPECT_TRUE(SameBone(f, 18, 0)) << "unbound bones filled";
}

TEST_F(Parser, FeedingCompletesFramesWithoutHandingThemOn) {
  Bind({0});
  Frame(1, {0});
  feeding_ = 1;
  // This closes frame 1 while feeding is on, so its ids 2 and 3 are never handed on, not even
  // after the flag is cleared.
  Frame(2, {0});
  EXPECT_TRUE(recorder_.calls.empty());
  parser_.EmitCurrentFrame();
  EXPECT_TRUE(recorder_.calls.empty());
  feeding_ = 0;
  parser_.EmitBufferedFrames();
  EXPECT_EQ(recorder_.Ids(), (std::vector<int>{4, 5})) << "the frame being collected";
}

TEST_F(Parser, ClearedFrameIdStartsAFrameWithoutHandOver) {
  Bind({0});
  Frame(1, {0});
  parser_.ClearFrameId();
  // Without the clearing, this packet would have handed on frame 1 as ids 2 and 3.
  Frame(2, {0});
  EXPECT_TRUE(recorder_.calls.empty());
  Frame(3, {0});
  EXPECT_EQ(recorder_.Ids(), (std::vector<int>{4, 5}));
}

TEST_F(Parser, ResetReturnsToIdentityAndNoFrame) {
  Bind({0});
  Frame(1, {0});
  // Hands on frame 1, so the current frame holds real samples before the reset.
  Frame(2, {0});
  parser_.Reset();
  EXPECT_EQ(parser_.FrameId(), -1);
  const ck::BoneSampleFrame& f = parser_.CurrentFrame();
  EXPECT_EQ(f.quaternions[0][0], 1.0f);
  EXPECT_EQ(f.quaternions[0][1], 0.0f);
  EXPECT_EQ(f.accelerations[0][0], 0.0f);
}

TEST_F(Parser, BoneOutsideTheTableIsIgnored) {
  const Bytes p = testsupport::deviceFrame(1, {1});
  // 167 is one past the last bone. The packet must not even start a frame, so the id stays -1.
  parser_.OnRawPacket(p.data(), 167);
  EXPECT_EQ(parser_.FrameId(), -1);
}

TEST_F(Parser, RestoredStateIsWhatSilentSensorsRepeat) {
  Bind({0, 18});
  // Static storage starts at zero, so the elements the loop leaves out are defined.
  static float q[ck::kBoneCount][4];
  static float a[ck::kBoneCount][3];
  static float g[ck::kBoneCount][3];
  for (int b = 0; b < ck::kBoneCount; ++b) {
    q[b][0] = 0.0f;
    q[b][1] = 1.0f;
    a[b][2] = 0.25f * b;
  }
  parser_.SetState(q, a, g);
  Frame(1, {0});
  Frame(2, {0});
  ASSERT_EQ(recorder_.calls.size(), 2u);
  EXPECT_EQ(recorder_.calls[0].frame->quaternions[18][1], 1.0f);
  // Bone 18 has a sensor but sends nothing, so both halves of frame 1 repeat the restored 0.25 *
  // 18 = 4.5.
  EXPECT_EQ(recorder_.calls[1].frame->accelerations[18][2], 0.25f * 18);
}

}  // namespace
