/*
 * Checks the cleaning of foot contact bits over a range of stored frames. Contacts are written as
 * strings of 0 and 1, one character per frame, turned into frames, cleaned in place and read back
 * as a string. With a level above 0, flickers of one frame inside the range are undone and an
 * ending contact loses its last `level` frames. Both feet, bits 3 and 6, follow the same rule but
 * are scanned apart.
 */
#include "ck/solving/quiver_off.h"

#include <gtest/gtest.h>

#include <string>

namespace ck {
namespace {

// Frames whose bit `bit` follows the pattern ("0011" = frames 0..3), other bits as given.
QuiverOff::FrameList framesWith(const std::string& pattern, int bit, std::uint32_t others = 0) {
  QuiverOff::FrameList frames;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    auto frame = std::make_unique<StoredFrame>();
    frame->frameIndex = static_cast<int>(i);
    frame->contactFlags = others | (pattern[i] == '1' ? 1u << bit : 0u);
    frames.push_back(std::move(frame));
  }
  return frames;
}

std::string patternOf(const QuiverOff::FrameList& frames, int bit) {
  std::string out;
  for (const auto& frame : frames) out += ((frame->contactFlags >> bit) & 1u) != 0 ? '1' : '0';
  return out;
}

struct DebounceCase {
  const char* name;
  const char* before;
  int start;
  int end;
  std::uint32_t level;
  const char* after;
};

class ContactDebounce : public ::testing::TestWithParam<DebounceCase> {};

TEST_P(ContactDebounce, CleansBothFeetAlike) {
  const DebounceCase& c = GetParam();
  for (const int bit : {3, 6}) {
    QuiverOff::FrameList frames = framesWith(c.before, bit);
    debounceContacts(frames, c.start, c.end, c.level);
    EXPECT_EQ(patternOf(frames, bit), c.after) << "bit " << bit;
  }
}

// In ClearingReachesBeforeTheStart the contact ends after frame 3, so level 3 clears frames 1 to 3
// although the range starts at 3. In SingleClearFrameIsFilled the gap at frame 4 must not count as
// the end of a contact, or frame 3 would be lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactDebounce,
    ::testing::Values(
        DebounceCase{"EndingContactLosesLevelFrames", "00111100", 0, 7, 2, "00110000"},
        DebounceCase{"SingleSetFrameIsCleared", "000100000", 0, 8, 1, "000000000"},
        DebounceCase{"SingleClearFrameIsFilled", "111101111", 0, 8, 1, "111111111"},
        DebounceCase{"ContactOfLevelFramesDisappears", "0001100000", 0, 9, 2, "0000000000"},
        DebounceCase{"ContactOpenAtTheEndIsKept", "00001111", 0, 7, 3, "00001111"},
        DebounceCase{"FlickerInTheLastFrameStays", "00000001", 0, 7, 2, "00000001"},
        DebounceCase{"LevelZeroKeepsFlickers", "0100101101", 0, 9, 0, "0100101101"},
        DebounceCase{"ClearingReachesBeforeTheStart", "1111000", 3, 6, 3, "1000000"},
        DebounceCase{"EndPastTheLastFrameIsClamped", "00111100", 0, 50, 2, "00110000"},
        DebounceCase{"StartPastTheLastFrameDoesNothing", "00111100", 8, 9, 2, "00111100"}),
    [](const ::testing::TestParamInfo<DebounceCase>& info) { return info.param.name; });

TEST(ContactDebounce, LeavesHipsHandsAndEditMarksAlone) {
  const std::uint32_t others = (1u << 0) | (1u << 10) | (1u << 14);
  QuiverOff::FrameList frames = framesWith("0101011100", 3, others);
  // 0x4409 sets bits 0, 3, 10 and 14, so a mark on the foot bit being cleaned is covered too.
  for (auto& frame : frames) frame->editedContacts = 0x4409;
  debounceContacts(frames, 0, 9, 2);
  for (const auto& frame : frames) {
    EXPECT_EQ(frame->contactFlags & ~((1u << 3) | (1u << 6)), others);
    EXPECT_EQ(frame->editedContacts, 0x4409u);
  }
}

TEST(ContactDebounce, FeetAreScannedIndependently) {
  QuiverOff::FrameList frames = framesWith("0011110000", 3);
  for (std::size_t i = 5; i < 10; ++i) frames[i]->contactFlags |= 1u << 6;  // left foot lands
  debounceContacts(frames, 0, 9, 2);
  // The right foot's contact ends at frame 5 and loses frames 4 and 5; the left foot's, which
  // begins at frame 5, is still open at the end and stays whole.
  EXPECT_EQ(patternOf(frames, 3), "0011000000");
  EXPECT_EQ(patternOf(frames, 6), "0000011111");
}

}  // namespace
}  // namespace ck
