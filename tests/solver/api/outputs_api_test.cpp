/*
 * Tests an avatar's outputs from both ends: switches are set through the exported calls, frames
 * are mostly fed straight into the avatar's output object, and what the callbacks receive is
 * copied into logs and inspected. Synthetic frames with known numbers take the solver's place.
 * BVH, calculation and centre-of-mass data go out only with both a callback registered and the
 * matching switch on, so tests set up both before they feed a frame. Packet headers are read by
 * byte offset. The later tests cover the converter behind the BVH data, up to a frame laid out in
 * upper-body mode.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ck/api/library_frame.h"
#include "ck/base/frame_bytes.h"
#include "ck/session/avatar.h"
#include "solver/api/bvh_reader.h"
#include "support/ck_fixture.h"
#include "support/synthetic_frame.h"

namespace {

using testsupport::SyntheticFrame;

// Copies of what a data-frame callback received.
struct FrameLog {
  struct Entry {
    int avatar;
    std::vector<std::uint8_t> header;
    std::vector<float> data;
    // Bytes from the header to the data; 64 means that the floats directly follow the header in
    // one buffer.
    std::ptrdiff_t dataOffset;
  };
  std::vector<Entry> entries;

  // Copies header and data, so that an entry can still be examined after later frames were
  // delivered. The float count is taken from the header, which means that a wrong count shows up
  // as a wrong data size.
  static void OnBvh(void* user, int avatar, const void* header, const float* data) {
    auto* log = static_cast<FrameLog*>(user);
    const auto* h = static_cast<const std::uint8_t*>(header);
    // The word at offset 2 tells the layouts apart. The old one has a 32-bit count at offset 6,
    // the current one a 16-bit count followed by two flag bytes. Reading 32 bits from a current
    // header with 354 floats and the first flag set would give 354 + 65536 = 65890 on a
    // little-endian machine.
    const bool old = ck::getField<std::uint32_t>(h, 2) == 0x01000003u;
    const std::uint32_t count =
        old ? ck::getField<std::uint32_t>(h, 6) : ck::getField<std::uint16_t>(h, 6);
    log->entries.push_back({avatar, std::vector<std::uint8_t>(h, h + 64),
                            std::vector<float>(data, data + count),
                            reinterpret_cast<const std::uint8_t*>(data) - h});
  }
  static void OnCalc(void* user, int avatar, const void* header, const float* data) {
    auto* log = static_cast<FrameLog*>(user);
    const auto* h = static_cast<const std::uint8_t*>(header);
    // Calculation frames have a 32-bit count, so no layout check is needed here.
    const std::uint32_t count = ck::getField<std::uint32_t>(h, 6);
    log->entries.push_back({avatar, std::vector<std::uint8_t>(h, h + 64),
                            std::vector<float>(data, data + count),
                            reinterpret_cast<const std::uint8_t*>(data) - h});
  }
};

struct TextLog {
  std::vector<std::pair<int, std::string>> texts;
  static void On(void* user, int avatar, const char* text) {
    static_cast<TextLog*>(user)->texts.emplace_back(avatar, text);
  }
};

// Gives an empty string when the file cannot be opened, so callers have to check for that. Binary
// mode leaves line ends as they are, which an exact text comparison needs.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" turns "a a" into "aa aa". The searched text must not be empty,
// or the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class OutputsApiTest : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkCreateAvatar(), 0);
  }
  // Reaches behind the exported calls to the object itself. The index must be that of an avatar
  // already created, because the result is dereferenced unchecked.
  ck::Avatar& avatar(int i) { return *ck::g_manager->AvatarAt(i); }
};

TEST_F(OutputsApiTest, SwitchesHaveTheirDefaultsAndCheckTheirRanges) {
  EXPECT_EQ(CkGetDataOutputFrequencyRatio(), 1);
  EXPECT_EQ(CkIsEnabledFootLock(), 1);
  EXPECT_EQ(CkIsEnableFingerAntiJoint(), 1);
  EXPECT_EQ(CkIsEnableGameModeForFingers(), 0);
  // Moves the ratio off its default of 1, so that the refused 0 is seen to keep the value set last
  // and not to reset it.
  CkSetDataOutputFrequencyRatio(3);
  CkSetDataOutputFrequencyRatio(0);
  EXPECT_EQ(CkGetLastErrorCode(), 27);
  EXPECT_EQ(CkGetDataOutputFrequencyRatio(), 3);
  CkSetCalculatedQuaternionDataType(5);
  EXPECT_EQ(CkGetLastErrorCode(), 22);
  // 4 is the highest type taken, next to the refused 5.
  CkSetCalculatedQuaternionDataType(4);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  CkSetCalculatedAccelerationDataType(2);
  EXPECT_EQ(CkGetLastErrorCode(), 22);
  CkSetCalculatedGyroDataType(-1);
  EXPECT_EQ(CkGetLastErrorCode(), 22);
  CkEnableGolfCue(1);
  EXPECT_EQ(CkGetLastErrorCode(), 23);
  CkEnableFootLock(7);
  EXPECT_EQ(CkIsEnabledFootLock(), 1);
  CkEnableFootLock(0);
  EXPECT_EQ(CkIsEnabledFootLock(), 0);
  CkEnableFingerAntiJoint(0);
  EXPECT_EQ(CkIsEnableFingerAntiJoint(), 0);
  // This switch holds a level and not just on or off: 2 is read back as 2.
  CkEnableGameModeForFingers(2);
  EXPECT_EQ(CkIsEnableGameModeForFingers(), 2);
  CkEnableMassShowing(3, 0);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
}

TEST_F(OutputsApiTest, BvhDataFramesNeedTheBroadcastSwitchAndFollowTheRatio) {
  FrameLog log;
  CkRegisterBvhDataBoardcastHandle(&log, &FrameLog::OnBvh);
  avatar(0).Outputs().PostProcessFrame(0);
  EXPECT_TRUE(log.entries.empty());
  CkEnableBvhDataBoardcast(1);
  // With a ratio of 2, three of the frames 10 to 15 go out: 10, 12 and 14. The second entry is
  // examined, hence the frame index 12 at offset 46.
  CkSetDataOutputFrequencyRatio(2);
  for (int frame = 10; frame < 16; ++frame) avatar(0).Outputs().PostProcessFrame(frame);
  ASSERT_EQ(log.entries.size(), 3u);
  const std::vector<std::uint8_t>& h = log.entries[1].header;
  EXPECT_EQ(ck::getField<std::uint16_t>(h.data(), 0), 0xDDFF);
  // 59 joints with six channels each, three for position and three for rotation.
  EXPECT_EQ(ck::getField<std::uint16_t>(h.data(), 6), 354);
  EXPECT_EQ(h[8], 1);
  EXPECT_EQ(h[9], 0);
  EXPECT_EQ(ck::getField<std::int32_t>(h.data(), 10), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(h.data() + 14), "Avatar00");
  EXPECT_EQ(ck::getField<std::int32_t>(h.data(), 46), 12);
  EXPECT_EQ(ck::getField<std::int32_t>(h.data(), 50), 1);
  EXPECT_EQ(log.entries[1].dataOffset, 64);
  // A null callback unregisters. The switch is still on and frame 20 would pass the ratio, so the
  // missing entry is due to the callback alone.
  CkRegisterBvhDataBoardcastHandle(&log, nullptr);
  avatar(0).Outputs().PostProcessFrame(20);
  EXPECT_EQ(log.entries.size(), 3u);
}

TEST_F(OutputsApiTest, ReferenceBlockAndOldHeaderLayout) {
  FrameLog log;
  CkRegisterBvhDataBoardcastHandle(&log, &FrameLog::OnBvh);
  CkEnableBvhDataBoardcast(1);
  CkSetBvhDataWithReference(1);
  avatar(0).Outputs().PostProcessFrame(2);
  ASSERT_EQ(log.entries.size(), 1u);
  // The reference block puts six floats in front of the channels: 354 + 6 = 360. They are zero
  // here.
  EXPECT_EQ(ck::getField<std::uint16_t>(log.entries[0].header.data(), 6), 360);
  EXPECT_EQ(log.entries[0].header[9], 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(log.entries[0].data[static_cast<std::size_t>(i)], 0.0f);

  // The old layout keeps the count at offset 6 but widens it to 32 bits, and has the frame index
  // at 58 instead of 46.
  CkCompatibleOldBvhHeaderStruct(1);
  avatar(0).Outputs().PostProcessFrame(4);
  ASSERT_EQ(log.entries.size(), 2u);
  const std::uint8_t* h = log.entries[1].header.data();
  EXPECT_EQ(ck::getField<std::uint32_t>(h, 2), 0x01000003u);
  EXPECT_EQ(ck::getField<std::uint32_t>(h, 6), 360u);
  EXPECT_EQ(ck::getField<std::int32_t>(h, 58), 4);
  // The avatar's frame is back in the current layout after the call.
  const std::uint8_t* current = avatar(0).Outputs().Packet().Header();
  EXPECT_EQ(ck::getField<std::uint32_t>(current, 2), 0x01010000u);
  EXPECT_EQ(ck::getField<std::int32_t>(current, 46), 4);
}

TEST_F(OutputsApiTest, BvhFormatChangesEveryAvatarsLayoutAndText) {
  ASSERT_EQ(CkCreateAvatar(), 1);
  // Rotation orders run from 0 to 5, so 6 is the first one refused.
  CkSetBvhDataFormat(1, 6);
  EXPECT_EQ(CkGetLastErrorCode(), 22);
  CkSetBvhDataFormat(0, 5);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  for (int i = 0; i < 2; ++i) {
    // Without positions only the root keeps six channels and the other 58 joints have three: 6 +
    // 58 * 3 = 180.
    EXPECT_EQ(avatar(i).Outputs().ChannelCount(), 180);
    EXPECT_EQ(avatar(i).Outputs().Packet().DataCount(), 180);
    const std::string text = CkGetBvhInheritanceTxt(i);
    EXPECT_NE(text.find("    CHANNELS 6 Xposition Yposition Zposition Zrotation Yrotation "
                        "Xrotation\n"),
              std::string::npos);
    EXPECT_NE(text.find("CHANNELS 3 Zrotation Yrotation Xrotation\n"), std::string::npos);
  }
  FrameLog log;
  CkRegisterBvhDataBoardcastHandle(&log, &FrameLog::OnBvh);
  CkEnableBvhDataBoardcast(1);
  avatar(1).Outputs().PostProcessFrame(0);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].avatar, 1);
  EXPECT_EQ(log.entries[0].data.size(), 180u);
  EXPECT_EQ(log.entries[0].header[8], 0);
  EXPECT_EQ(ck::getField<std::int32_t>(log.entries[0].header.data(), 50), 5);
}

TEST_F(OutputsApiTest, HierarchyTextMatchesTheReferenceInEveryOrder) {
  // The reference text is written in order 1, the default. The other orders differ only in their
  // channel names, so one file serves all six, and for order 1 the replacement changes nothing.
  const std::string reference = readFile(TK_TEST_DATA_DIR "/bvh_hierarchy_default.txt");
  ASSERT_FALSE(reference.empty());
  const char* channels[] = {
      "Xrotation Zrotation Yrotation", "Yrotation Xrotation Zrotation",
      "Xrotation Yrotation Zrotation", "Yrotation Zrotation Xrotation",
      "Zrotation Xrotation Yrotation", "Zrotation Yrotation Xrotation",
  };
  for (int order = 0; order < 6; ++order) {
    CkSetBvhDataFormat(1, order);
    EXPECT_EQ(CkGetBvhInheritanceTxt(0),
              replaceAll(reference, "Yrotation Xrotation Zrotation", channels[order]))
        << order;
  }
  EXPECT_EQ(CkGetBvhInheritanceTxt(4), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
}

TEST_F(OutputsApiTest, EachAvatarKeepsItsOwnHierarchyText) {
  // The pointer is kept as well as a copy of the text: the copy proves that the content stays, the
  // pointer that the text is not rebuilt or moved under a caller who holds it.
  const char* first = CkGetBvhInheritanceTxt(0);
  const std::string copy = first;
  ASSERT_EQ(CkCreateAvatar(), 1);
  CkSetBvhDataFormat(1, 1);  // same format: texts rebuilt with the same content
  const char* second = CkGetBvhInheritanceTxt(1);
  EXPECT_NE(first, second);
  EXPECT_EQ(copy, CkGetBvhInheritanceTxt(0));
  // Neither reading a text nor re-applying the same format touches it.
  EXPECT_EQ(CkGetBvhInheritanceTxt(1), second);
  CkSetBvhDataFormat(1, 1);
  CkUpdateBvhHeader(1);
  EXPECT_EQ(CkGetBvhInheritanceTxt(1), second);
  EXPECT_EQ(CkGetBvhInheritanceTxt(0), first);
}

TEST_F(OutputsApiTest, TwoAvatarsBuildTheirTextsAtTheSameTime) {
  ASSERT_EQ(CkCreateAvatar(), 1);
  auto build = [&](int index, int order) {
    // The position flag flips on each pass, so no call repeats the format before it and each one
    // asks for a new text. Pass 20 is even, which leaves the flag at 0 and gives the joints the
    // CHANNELS 3 lines looked for below.
    for (int i = 1; i <= 20; ++i)
      avatar(index).Outputs().SetBvhFormat(i % 2, order);  // ends without
  };
  std::thread first(build, 0, 5);
  std::thread second(build, 1, 0);
  first.join();
  second.join();
  const std::string a = CkGetBvhInheritanceTxt(0);
  const std::string b = CkGetBvhInheritanceTxt(1);
  // Each text must have its own order and no trace of the other avatar's; any working buffer
  // shared between the two threads could mix them.
  EXPECT_NE(a.find("CHANNELS 3 Zrotation Yrotation Xrotation\n"), std::string::npos);
  EXPECT_EQ(a.find("Xrotation Zrotation Yrotation"), std::string::npos);
  EXPECT_NE(b.find("CHANNELS 3 Xrotation Zrotation Yrotation\n"), std::string::npos);
  EXPECT_EQ(b.find("Zrotation Yrotation Xrotation"), std::string::npos);
}

TEST_F(OutputsApiTest, BoneInfoAndTPoseOffsets) {
  BvhBoneInfo info;
  // Filled with a non-zero pattern, so that the terminator found at name[59] must have been
  // written by the call.
  std::memset(&info, 0x55, sizeof info);
  EXPECT_EQ(CkGetBVHBoneInfo(0, 13, &info), 0);
  EXPECT_EQ(info.bone, 7);
  EXPECT_STREQ(info.name, "RightShoulder");
  EXPECT_EQ(info.name[59], 0);
  EXPECT_GT(info.length, 0.0f);
  // 59 is one past the joints of the hierarchy and 167 one past the segments; each limit has its
  // own code.
  EXPECT_EQ(CkGetBVHBoneInfo(0, 59, &info), 402);
  EXPECT_EQ(CkGetBVHBoneInfo(0, 167, &info), 504);
  EXPECT_EQ(CkGetBVHBoneInfo(0, 3, nullptr), 26);
  EXPECT_EQ(CkGetBVHBoneInfo(2, 3, &info), 500);
  int count = 0;
  const float* offsets = CkGetTPosBoneOffset(0, &count);
  ASSERT_NE(offsets, nullptr);
  // The count is in floats and not in bones: 72 bones with x, y and z. Index 1 is therefore the y
  // of bone 0.
  EXPECT_EQ(count, 72 * 3);
  EXPECT_GT(offsets[1], 90.0f);  // the hips' height in centimetres
  EXPECT_EQ(CkGetTPosBoneOffset(1, &count), nullptr);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
}

TEST_F(OutputsApiTest, CalculationFramesCarryTheChosenSources) {
  FrameLog log;
  CkRegisterCalculatedDataBoardcastHandle(&log, &FrameLog::OnCalc);
  SyntheticFrame f;
  f.frame.frameIndex = 9;
  // Bit 6 is the contact of bone 6 and comes out as the float at index 336.
  f.frame.contactFlags = 1u << 6;
  f.state[0] = 0.25;
  avatar(0).Outputs().EmitCalculationFrame(&f.frame);
  EXPECT_TRUE(log.entries.empty());
  CkEnableCalculationDataBoardcast(5);
  avatar(0).Outputs().EmitCalculationFrame(&f.frame);
  ASSERT_EQ(log.entries.size(), 1u);
  const auto& e = log.entries[0];
  EXPECT_EQ(e.dataOffset, 64);
  // 59 bones with 16 floats each, plus two contact floats: 944 + 2. A bone's block holds six state
  // values, four of its quaternion, three of acceleration and three of angular rate, so these
  // begin at 0, 6, 10 and 13. The contact floats sit behind the first 21 blocks, at 21 * 16 = 336.
  EXPECT_EQ(e.data.size(), 946u);
  EXPECT_EQ(ck::getField<std::int32_t>(e.header.data(), 46), 9);
  EXPECT_EQ(e.data[0], 0.25f);
  EXPECT_EQ(e.data[10], 10.5f);  // processed accelerations by default
  EXPECT_EQ(e.data[13], 30.5f);
  EXPECT_EQ(e.data[336], 1.0f);
  EXPECT_EQ(e.data[337], 0.0f);
  // The synthetic sources differ by whole numbers, so the value tells which one was sent:
  // acceleration goes from 10.5 to 0.5 and angular rate from 30.5 to 20.5.
  CkSetCalculatedAccelerationDataType(0);
  CkSetCalculatedGyroDataType(0);
  avatar(0).Outputs().EmitCalculationFrame(&f.frame);
  EXPECT_EQ(log.entries[1].data[10], 0.5f);
  EXPECT_EQ(log.entries[1].data[13], 20.5f);
  // A bound prop adds its bone.
  ASSERT_EQ(CkBindSensor(0, 161, 40), 1);
  avatar(0).Outputs().EmitCalculationFrame(&f.frame);
  // One more block of 16 floats: 946 + 16.
  EXPECT_EQ(log.entries[2].data.size(), 962u);
}

TEST_F(OutputsApiTest, ContactRecordsAndTheLastFrame) {
  ContactData seen{};
  int calls = 0;
  // The callback is a plain function pointer, so its lambda can capture nothing; both targets
  // travel through the user pointer.
  struct Ctx {
    ContactData* seen;
    int* calls;
  } ctx{&seen, &calls};
  CkRegisterContactDataCallback(&ctx, [](void* user, int, const ContactData* data) {
    auto* c = static_cast<Ctx*>(user);
    *c->seen = *data;
    ++*c->calls;
  });
  SyntheticFrame f;
  f.frame.frameIndex = 5;
  // Flags are indexed by bone number, records by their place in the list: bits 3 and 14 land in
  // records 1 and 4. Only bit 3 is marked as edited, so the two masks can be told apart.
  f.frame.contactFlags = (1u << 3) | (1u << 14);
  f.frame.editedContacts = 1u << 3;
  avatar(0).Outputs().EmitContactData(&f.frame);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(seen.frameIndex, 5);
  const int bones[5] = {0, 3, 6, 10, 14};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(seen.contacts[i].bone, bones[i]);
  EXPECT_EQ(seen.contacts[1].edited, 1);
  EXPECT_EQ(seen.contacts[1].contact, 1);
  EXPECT_EQ(seen.contacts[2].contact, 0);
  EXPECT_EQ(seen.contacts[4].contact, 1);
  EXPECT_EQ(seen.contacts[4].edited, 0);

  // The last frame output is polled with the same record its callback had.
  ContactData polled{};
  EXPECT_EQ(CkGetContactData(0, &polled), 0);
  // Still 0 although the callback already had frame 5: emitting a contact record alone does not
  // make it the last frame. OnCalculatedFrame below does both.
  EXPECT_EQ(polled.frameIndex, 0);
  SyntheticFrame last;
  last.frame.frameIndex = 6;
  last.frame.contactFlags = (1u << 6) | (1u << 10);
  last.frame.editedContacts = 1u << 10;
  avatar(0).Outputs().OnCalculatedFrame(&last.frame);
  ASSERT_EQ(calls, 2);
  EXPECT_EQ(seen.frameIndex, 6);
  EXPECT_EQ(CkGetContactData(0, &polled), 0);
  EXPECT_EQ(std::memcmp(&polled, &seen, sizeof polled), 0);
  EXPECT_EQ(CkGetContactData(1, &polled), 500);
  // The last frame lives on this test's stack, so the outputs are told to forget it before it goes
  // out of scope.
  avatar(0).Outputs().ForgetStoredLastFrame();
}

TEST_F(OutputsApiTest, CentreOfMassTextOnlyInFullBody) {
  TextLog log;
  CkRegisterBodyCenterMassCallback(&log, &TextLog::On);
  const float centre[3] = {0.5f, 1.0f, -0.125f};
  avatar(0).Outputs().EmitCentreOfMassText(centre);
  EXPECT_TRUE(log.texts.empty());
  CkEnableBodyCenterMassDataBoardcast(1);
  avatar(0).Outputs().EmitCentreOfMassText(centre);
  ASSERT_EQ(log.texts.size(), 1u);
  EXPECT_EQ(log.texts[0].second, "AID0-vect_Mass:0.500 1.000 -0.125 ||");
  // Callback and switch are unchanged, so the mode alone stops the second text.
  avatar(0).Settings().SetSensorCombinationMode(3);
  avatar(0).Outputs().EmitCentreOfMassText(centre);
  EXPECT_EQ(log.texts.size(), 1u);
}

TEST_F(OutputsApiTest, HeaderAndDeliveredFramesLoadInAnOutsideBvhReader) {
  FrameLog log;
  CkRegisterBvhDataBoardcastHandle(&log, &FrameLog::OnBvh);
  CkEnableBvhDataBoardcast(1);
  // Puts the skeleton in its T pose first, so that the delivered channels have values that can be
  // worked out from the offsets.
  avatar(0).Outputs().ShowTPose();
  for (int frame = 0; frame < 7; ++frame) avatar(0).Outputs().PostProcessFrame(frame);
  std::vector<std::vector<float>> frames;
  for (const auto& e : log.entries) frames.push_back(e.data);
  const testsupport::BvhFile file =
      testsupport::readBvh(testsupport::makeBvhFile(CkGetBvhInheritanceTxt(0), frames));
  ASSERT_TRUE(file.error.empty()) << file.error;
  EXPECT_EQ(file.jointCount, 59);
  EXPECT_EQ(file.frameCount, 7);
  // With zero rotations and the T-pose offsets as positions, the left hand sits where the
  // offsets put it.
  const aiVector3D hand = file.world[3].at("LeftHand");
  float x = 0, y = 0;
  // The chain of bones from the hips up the spine and out to the left hand. Offsets are relative
  // to the parent, so with zero rotations the world position is their plain sum.
  for (int bone : {0, 20, 19, 18, 17, 11, 12, 13, 14}) {
    x += avatar(0).Outputs().BoneOffsets()[bone].x();
    y += avatar(0).Outputs().BoneOffsets()[bone].y();
  }
  EXPECT_NEAR(hand.x, x, 1e-3);
  EXPECT_NEAR(hand.y, y, 1e-3);
  EXPECT_NEAR(hand.z, 0.0, 1e-3);
}

}  // namespace

namespace {

class ConverterApiTest : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkCreateAvatar(), 0);
  }
};

TEST_F(ConverterApiTest, SettingsRoundTripInTheirUnits) {
  EXPECT_EQ(CkAdjustPosition(0, 10.0f, -20.0f, 5.5f), 0);
  float x = 0, y = 0, z = 0;
  EXPECT_EQ(CkGetAdjusetPositon(0, &x, &y, &z), 0);
  EXPECT_NEAR(x, 10.0f, 1e-4);
  EXPECT_NEAR(y, -20.0f, 1e-4);
  EXPECT_NEAR(z, 5.5f, 1e-4);
  CkRotateFaceDirection(0, 45.0f);
  float degrees = 0;
  EXPECT_EQ(CkGetRotateFaceDirection(0, &degrees), 0);
  EXPECT_NEAR(degrees, 45.0f, 1e-4);
  EXPECT_EQ(CkEnableBvhMoving(0, 1), 0);
  EXPECT_EQ(ck::g_manager->AvatarAt(0)->Outputs().Converter().Moving(), 1);
  CkSetBvhMovingV(0, 3.0f);
  CkEnableSpinWithOrigin(0, 1);
  EXPECT_EQ(CkGetLastErrorCode(), 0);

  EXPECT_EQ(CkAdjustPosition(1, 0, 0, 0), 500);
  EXPECT_EQ(CkGetAdjusetPositon(1, &x, &y, &z), 500);
  EXPECT_EQ(CkGetRotateFaceDirection(1, &degrees), 500);
  EXPECT_EQ(CkEnableBvhMoving(1, 1), 500);
  CkRotateFaceDirection(1, 1.0f);
  EXPECT_EQ(CkGetLastErrorCode(), 500);
}

TEST_F(ConverterApiTest, ConvertsACallersCalculatedFrame) {
  struct Record {
    double segments[167][6];
    float quaternions[167][4];
  };
  // The library gets the record as an untyped pointer, so its layout must be exact: 167 segments
  // with six doubles (48 bytes) and then 167 quaternions (16 bytes each), 10688 bytes without
  // padding.
  static_assert(sizeof(Record) == 167 * 48 + 167 * 16, "two packed arrays");
  auto record = std::make_unique<Record>();
  std::memset(record.get(), 0, sizeof(Record));
  // Sets w to 1, the identity rotation; the zeroes left by memset would be no rotation at all.
  for (auto& q : record->quaternions) q[0] = 1;
  const ck::BVHDataConvert& converter = ck::g_manager->AvatarAt(0)->Outputs().Converter();
  EXPECT_EQ(CkConvertCalc2Bvh(0, record.get()), 0);
  float before[4];
  // Copied out, since the second conversion writes its rotations to the same table.
  std::memcpy(before, converter.GlobalRotations()[0], sizeof before);
  // The whole body turned a quarter about the vertical: the hips turn by 90 degrees.
  for (auto& q : record->quaternions) {
    // Quaternions hold half the angle: 0.785398 is a quarter of pi, half of 90 degrees. Index 3 is
    // z, the vertical axis of the input.
    q[0] = std::cos(0.785398f);
    q[3] = std::sin(0.785398f);
  }
  EXPECT_EQ(CkConvertCalc2Bvh(0, record.get()), 0);
  const float* after = converter.GlobalRotations()[0];
  // The dot product of two unit quaternions is the cosine of half the angle between them, here
  // about 0.707. The absolute value is needed because q and -q are the same rotation. Compared
  // this way, the result does not depend on the converter's axes.
  const float cosHalf = std::fabs(before[0] * after[0] + before[1] * after[1] +
                                  before[2] * after[2] + before[3] * after[3]);
  EXPECT_NEAR(cosHalf, std::cos(0.785398f), 1e-3);
  EXPECT_EQ(CkConvertCalc2Bvh(0, nullptr), 26);
  EXPECT_EQ(CkConvertCalc2Bvh(3, record.get()), 500);
}

TEST_F(ConverterApiTest, CalculationFramesCanCarryTheConvertersRotations) {
  FrameLog log;
  CkRegisterCalculatedDataBoardcastHandle(&log, &FrameLog::OnCalc);
  CkEnableCalculationDataBoardcast(1);
  SyntheticFrame f;
  // Type 4 takes the quaternions from the BVH converter and not from the calculated frame.
  CkSetCalculatedQuaternionDataType(4);
  ck::Avatar& a = *ck::g_manager->AvatarAt(0);
  a.Outputs().EmitCalculationFrame(&f.frame);
  ASSERT_EQ(log.entries.size(), 1u);
  // Bone 30 (RightHandIndex1) is the 27th output bone, after the two contact floats.
  const std::size_t at = 2 + 26 * 16 + 6;
  EXPECT_EQ(log.entries[0].data[at], a.Outputs().Converter().LocalRotations()[30][0]);
}

}  // namespace

namespace {

TEST_F(ConverterApiTest, UpperBodyFramesLayTheBodyOutFromItsRotations) {
  ck::Avatar& a = *ck::g_manager->AvatarAt(0);
  a.Settings().SetSensorCombinationMode(1);
  SyntheticFrame f;
  // Enters where a parsed sensor pack arrives, so the whole path from input to stored last frame
  // runs, and not just the output side.
  a.Input().OnRawPackParsed(4, f.quaternions, f.accelerations, f.angularRates);
  const ck::CalculatedFrame* frame = a.Outputs().LastFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->state, nullptr);
  // The state has six doubles per segment, and the first three are the position.
  auto position = [&](int segment) {
    return Eigen::Vector3f{static_cast<float>(frame->state[6 * segment]),
                           static_cast<float>(frame->state[6 * segment + 1]),
                           static_cast<float>(frame->state[6 * segment + 2])};
  };
  const float arm = ck::GetBvhJointLength(a.Outputs().Skeleton(), ck::kRightArm);
  // The arm extends along x from the shoulder, so the difference in x is its full length.
  EXPECT_NEAR(position(ck::kRightArm).x() - position(ck::kRightShoulder).x(), arm, 1e-5);
  // The hips point one way, the limbs the other; the thighs hang from the hips' origin.
  EXPECT_NEAR(position(ck::kHips).x(), -ck::GetBvhJointLength(a.Outputs().Skeleton(), ck::kHips),
              1e-5);
  EXPECT_NEAR(position(ck::kRightUpLeg).x(), ck::GetBvhJointLength(a.Outputs().Skeleton(), 1),
              1e-5);
  // The second three values of each segment must be zero: this mode fills in positions only, and
  // stale numbers from another mode would show here.
  for (int segment = 0; segment < ck::kSegmentCount; ++segment) {
    for (int k = 3; k < 6; ++k) EXPECT_EQ(frame->state[6 * segment + k], 0.0);
  }
  // The channel positions of these modes are the T-pose offsets.
  EXPECT_EQ(a.Outputs().Converter().PositionTable()[ck::kLeftArm][0],
            a.Outputs().BoneOffsets()[ck::kLeftArm].x());
}

}  // namespace
