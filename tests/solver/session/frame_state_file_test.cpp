/*
 * Checks that the block of frame states, contact masks and edit masks survives being written and
 * read back, and that blocks laid out by older library versions still load. Each test builds a
 * frame list, writes it through an anonymous temporary file, rewinds and reads it into a second
 * list or the same one. The version passed to the reader selects the layout, so the legacy tests
 * assemble their bytes by hand instead of calling the writer. Where a read succeeds, the tests
 * look for end of file afterwards to show that the whole block was consumed.
 */
#include "ck/session/frame_state_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ck/base/library_version.h"

namespace ck {
namespace {

// Only major and revision vary between the legacy cases; minor and build are fixed so that they
// cannot influence which layout is chosen.
std::uint64_t versionOf(std::uint16_t major, std::uint16_t revision) {
  LibraryVersion v;
  v.major = major;
  v.minor = 1;
  v.build = 2;
  v.revision = revision;
  return v.Packed();
}

// Every value encodes its origin as base + 1000 * frame + index, so a misplaced read shows up:
// with base 50, frame 2 starts at 2050. Contact masks keep their defaults.
StoredFrameList framesWithState(int n, double base) {
  StoredFrameList frames;
  for (int i = 0; i < n; ++i) {
    auto frame = std::make_unique<StoredFrame>();
    frame->frameIndex = i;
    double* state = frame->OwnState();
    for (int k = 0; k < kStateSize; ++k) state[k] = base + i * 1000 + k;
    frames.push_back(std::move(frame));
  }
  return frames;
}

struct TempFile {
  std::FILE* file = std::tmpfile();
  ~TempFile() {
    if (file != nullptr) std::fclose(file);
  }
  // Leaves the position at the end of the file, so a test must rewind before it reads.
  long Size() {
    std::fflush(file);
    std::fseek(file, 0, SEEK_END);
    return std::ftell(file);
  }
};

TEST(FrameStateFile, BlockOfTwoFramesHasItsDocumentedSize) {
  StoredFrameList frames = framesWithState(2, 0);
  TempFile tmp;
  ASSERT_TRUE(writeFrameStateBlock(tmp.file, frames, 59));
  EXPECT_EQ(tmp.Size(), 6280);
  // The computed size has to agree with the bytes really written, or the two would drift apart
  // when the layout changes.
  EXPECT_EQ(frameStateBlockSize(2, 59, libraryVersion().Packed()), 6280u);
}

TEST(FrameStateFile, NoFramesWriteAndReadNothing) {
  StoredFrameList none;
  TempFile tmp;
  ASSERT_TRUE(writeFrameStateBlock(tmp.file, none, 59));
  EXPECT_EQ(tmp.Size(), 0);
  std::rewind(tmp.file);
  EXPECT_TRUE(readFrameStateBlock(tmp.file, none, libraryVersion().Packed(), 59));
}

TEST(FrameStateFile, RoundTripKeepsStatesEditsAndContactsButNotComputedFlags) {
  StoredFrameList written = framesWithState(3, 0.5);
  written[1]->editedContacts = 1u << 3;
  written[1]->contactFlags = (1u << 3) | (1u << 14);
  written[2]->contactFlags = 1u << 6;
  TempFile tmp;
  ASSERT_TRUE(writeFrameStateBlock(tmp.file, written, 60));
  std::rewind(tmp.file);

  // The target frames start with other states and a stale edit bit 0, so equality below proves
  // that the reader replaces the edit mask instead of merging into it.
  StoredFrameList read = framesWithState(3, -7);
  for (auto& frame : read) {
    frame->computedContactFlags = 1u << 10;
    frame->editedContacts = 1u << 0;
  }
  ASSERT_TRUE(readFrameStateBlock(tmp.file, read, libraryVersion().Packed(), 60));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::memcmp(read[i]->state, written[i]->state, kStateSize * sizeof(double)), 0);
    EXPECT_EQ(read[i]->editedContacts, written[i]->editedContacts) << i;
    EXPECT_EQ(read[i]->contactFlags, written[i]->contactFlags) << i;
    EXPECT_EQ(read[i]->computedContactFlags, 1u << 10);
  }
  EXPECT_EQ(std::fgetc(tmp.file), EOF);
}

// A block as an older library wrote it: 21 nodes and one record of int32 pairs (contact, edited)
// for bones 3, 6, 10, 14, 0 per frame.
struct LegacyCase {
  std::uint16_t major;
  std::uint16_t revision;
  std::size_t recordBytes;
  int nodeCount;
};

class LegacyFrameState : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyFrameState, ReadsContactRecordsPerFrame) {
  const LegacyCase c = GetParam();
  const std::uint64_t version = versionOf(c.major, c.revision);
  StoredFrameList source = framesWithState(2, 3);
  TempFile tmp;
  for (auto& frame : source) std::fwrite(frame->state, sizeof(double), kStateSize, tmp.file);
  // Three zeroed areas follow the states, 12 bytes per node and frame: 3 * 2 * 21 * 12 = 1512
  // bytes for 21 nodes.
  const std::vector<std::uint8_t> zeros(3 * 2 * c.nodeCount * 12, 0);
  std::fwrite(zeros.data(), 1, zeros.size(), tmp.file);
  // Frame 0: right foot in contact and edited, hips in contact. Frame 1: left hand edited only.
  const std::int32_t records[2][11] = {{1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 99},
                                       {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 99}};
  // The 40-byte records stop before the eleventh value, 99; the 44-byte ones include it, and it
  // must not reach any mask.
  for (const auto& record : records) std::fwrite(record, 1, c.recordBytes, tmp.file);
  EXPECT_EQ(static_cast<std::uint64_t>(tmp.Size()), frameStateBlockSize(2, 59, version));
  std::rewind(tmp.file);

  StoredFrameList frames = framesWithState(2, 0);
  frames[1]->contactFlags = (1u << 6) | (1u << 20);  // bit 6 cleared by the record, 20 kept
  ASSERT_TRUE(readFrameStateBlock(tmp.file, frames, version, 59));
  EXPECT_EQ(frames[0]->state[5], source[0]->state[5]);
  EXPECT_EQ(frames[0]->contactFlags, (1u << 3) | (1u << 0));
  EXPECT_EQ(frames[0]->editedContacts, 1u << 3);
  EXPECT_EQ(frames[1]->contactFlags, 1u << 20);
  EXPECT_EQ(frames[1]->editedContacts, 1u << 14);
  EXPECT_EQ(std::fgetc(tmp.file), EOF);
}

// Revision 3700 appears with both record sizes, so the major number matters too. The last case
// stores as many nodes as the caller passes, 59, while the others keep 21 whatever the caller
// passes.
INSTANTIATE_TEST_SUITE_P(Versions, LegacyFrameState,
                         ::testing::Values(LegacyCase{3, 3700, 44, 21}, LegacyCase{3, 900, 40, 21},
                                           LegacyCase{120, 3700, 40, 21},
                                           LegacyCase{3, 3802, 44, 59}));

TEST(FrameStateFile, ShortFileStopsReadingAndLeavesTheRest) {
  StoredFrameList written = framesWithState(3, 1);
  TempFile tmp;
  // Only the first state and half of the second.
  std::fwrite(written[0]->state, sizeof(double), kStateSize, tmp.file);
  std::fwrite(written[1]->state, sizeof(double), kStateSize / 2, tmp.file);
  std::rewind(tmp.file);
  StoredFrameList frames = framesWithState(3, 50);
  frames[2]->contactFlags = 1u << 3;
  // Frame 0 was complete in the file and is filled even though the call fails; frame 2 was never
  // reached and keeps its state and contact mask.
  EXPECT_FALSE(readFrameStateBlock(tmp.file, frames, libraryVersion().Packed(), 59));
  EXPECT_EQ(frames[0]->state[0], 1.0);
  EXPECT_EQ(frames[2]->state[0], 2050.0);
  EXPECT_EQ(frames[2]->contactFlags, 1u << 3);
}

TEST(FrameStateFile, MissingZeroBlocksAreAShortRead) {
  StoredFrameList written = framesWithState(2, 1);
  TempFile tmp;
  for (auto& frame : written) std::fwrite(frame->state, sizeof(double), kStateSize, tmp.file);
  std::rewind(tmp.file);
  // All states are present here, so the failure comes solely from the data that should follow
  // them.
  EXPECT_FALSE(readFrameStateBlock(tmp.file, written, libraryVersion().Packed(), 59));
}

}  // namespace
}  // namespace ck
