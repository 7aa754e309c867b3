#include "ck/session/frame_state_file.h"

#include <cstring>

#include "ck/base/standard_bone_table.h"
#include "ck/solving/plausible_records.h"

namespace ck {
namespace {

// Layout changes by the writer's revision.
constexpr std::uint16_t kNodeCountRevision = 3802;  // below: the zero blocks use 21 nodes
constexpr std::uint16_t kLongRecordRevision = 983;  // from here (major < 100): 44-byte records
constexpr std::uint16_t kModernMajorLimit = 100;
constexpr std::size_t kStateBytes = kStateSize * sizeof(double);
constexpr std::size_t kZeroEntryBytes = 12;
constexpr int kLegacyContactOrder[5] = {kRightFoot, kLeftFoot, kRightHand, kLeftHand, kHips};
constexpr std::uint32_t kContactBoneBits = (1u << kHips) | (1u << kRightFoot) |
                                           (1u << kLeftFoot) | (1u << kRightHand) |
                                           (1u << kLeftHand);

struct Layout {
  int nodeCount;
  bool wordFlags;           // two uint32 per frame (edits, then contacts, each a run of n)
  std::size_t recordBytes;  // otherwise: one contact record per frame
};

Layout layoutOf(std::uint64_t version, int nodeCount) {
  const auto major = static_cast<std::uint16_t>(version & 0xffff);
  const auto revision = static_cast<std::uint16_t>(version >> 48);
  Layout layout;
  layout.nodeCount = revision < kNodeCountRevision ? kLegacyFrameStateNodeCount : nodeCount;
  layout.wordFlags = revision > kNodeCountRevision;
  layout.recordBytes = major < kModernMajorLimit && revision >= kLongRecordRevision ? 44 : 40;
  return layout;
}

std::uint64_t zeroBlockBytes(std::size_t frames, int nodeCount) {
  return 3ull * frames * static_cast<std::uint64_t>(nodeCount < 0 ? 0 : nodeCount) *
         kZeroEntryBytes;
}

bool readBytes(std::FILE* file, void* out, std::size_t size) {
  return std::fread(out, 1, size, file) == size;
}

// Seeking past the end succeeds, so the skipped bytes are checked against the file's size.
bool skipBytes(std::FILE* file, std::uint64_t skip) {
  if (skip == 0) return true;
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  return end >= 0 && static_cast<std::uint64_t>(end - here) >= skip &&
         std::fseek(file, here + static_cast<long>(skip), SEEK_SET) == 0;
}

void setBit(std::uint32_t& word, int bit, bool on) {
  if (on) {
    word |= 1u << bit;
  } else {
    word &= ~(1u << bit);
  }
}

}  // namespace

std::uint64_t frameStateBlockSize(std::size_t frames, int nodeCount, std::uint64_t version) {
  const Layout layout = layoutOf(version, nodeCount);
  const std::uint64_t perFrameTail = layout.wordFlags ? 8 : layout.recordBytes;
  return frames * kStateBytes + zeroBlockBytes(frames, layout.nodeCount) + frames * perFrameTail;
}

bool writeFrameStateBlock(std::FILE* file, const StoredFrameList& frames, int nodeCount) {
  static const double kNoState[kStateSize] = {};
  for (const auto& frame : frames) {
    const double* state = frame->state != nullptr ? frame->state : kNoState;
    if (std::fwrite(state, 1, kStateBytes, file) != kStateBytes) return false;
  }
  static const std::uint8_t kZeros[64 * 1024] = {};
  for (std::uint64_t left = zeroBlockBytes(frames.size(), nodeCount); left > 0;) {
    const std::size_t chunk = left < sizeof kZeros ? static_cast<std::size_t>(left) : sizeof kZeros;
    if (std::fwrite(kZeros, 1, chunk, file) != chunk) return false;
    left -= chunk;
  }
  for (const auto& frame : frames) {
    const std::uint32_t edits = frame->editedContacts & kContactBoneBits;
    if (std::fwrite(&edits, 1, 4, file) != 4) return false;
  }
  for (const auto& frame : frames) {
    const std::uint32_t contacts = frame->contactFlags & kContactBoneBits;
    if (std::fwrite(&contacts, 1, 4, file) != 4) return false;
  }
  return true;
}

bool checkFrameStateBlock(std::FILE* file, std::size_t frames, std::uint64_t version,
                          int nodeCount) {
  const Layout layout = layoutOf(version, nodeCount);
  double state[kStateSize];
  for (std::size_t f = 0; f < frames; ++f) {
    if (!readBytes(file, state, kStateBytes)) return false;
    for (double v : state) {
      if (!plausibleNumber(v)) return false;
    }
  }
  if (!skipBytes(file, zeroBlockBytes(frames, layout.nodeCount))) return false;
  if (!layout.wordFlags) return skipBytes(file, frames * layout.recordBytes);
  for (std::size_t i = 0; i < 2 * frames; ++i) {
    std::uint32_t word;
    if (!readBytes(file, &word, 4) || (word & ~kContactBoneBits) != 0) return false;
  }
  return true;
}

bool readFrameStateBlock(std::FILE* file, StoredFrameList& frames, std::uint64_t version,
                         int nodeCount) {
  const Layout layout = layoutOf(version, nodeCount);
  for (auto& frame : frames) {
    if (!readBytes(file, frame->OwnState(), kStateBytes)) return false;
  }
  if (!skipBytes(file, zeroBlockBytes(frames.size(), layout.nodeCount))) return false;
  if (layout.wordFlags) {
    for (auto& frame : frames) {
      std::uint32_t edits;
      if (!readBytes(file, &edits, 4)) return false;
      frame->editedContacts = edits;
    }
    for (auto& frame : frames) {
      std::uint32_t contacts;
      if (!readBytes(file, &contacts, 4)) return false;
      frame->contactFlags = contacts;
    }
    return true;
  }
  for (auto& frame : frames) {
    std::uint8_t record[44];
    if (!readBytes(file, record, layout.recordBytes)) return false;
    for (int i = 0; i < 5; ++i) {
      std::int32_t pair[2];
      std::memcpy(pair, record + 8 * i, sizeof pair);
      setBit(frame->contactFlags, kLegacyContactOrder[i], pair[0] != 0);
      setBit(frame->editedContacts, kLegacyContactOrder[i], pair[1] != 0);
    }
  }
  return true;
}

}  // namespace ck
