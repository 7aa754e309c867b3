/*
 * Reads, checks and writes the binary frame-state format: a header with a magic and a version,
 * then one block per avatar. A block holds the solver states of all its frames, a run of zero
 * bytes, then the contact and edit flags. The version picks the layout through layoutOf, so
 * sizing, checking and reading must all be given the same version and node count. Each call works
 * from the file's current position and leaves it at the next block, so blocks have to be handled
 * in avatar order. Writing knows one layout, the one with flag words.
 */
#include "ck/session/frame_state_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ck/base/byte_io.h"
#include "ck/base/record_bytes.h"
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
// The writer masks with these bits and the check refuses any word that has others, so a bone added
// here widens both.
constexpr std::uint32_t kContactBoneBits =
    (1u << kHips) | (1u << kRightFoot) | (1u << kLeftFoot) | (1u << kRightHand) | (1u << kLeftHand);

struct Layout {
  int nodeCount;
  bool wordFlags;           // two uint32 per frame (edits, then contacts, each a run of n)
  std::size_t recordBytes;  // otherwise: one contact record per frame
};

// The major number is the low 16 bits of the packed version and the revision the top 16. Revision
// 3802 itself takes the caller's node count but still has contact records; flag words begin at
// 3803.
Layout layoutOf(std::uint64_t version, int nodeCount) {
  const auto major = static_cast<std::uint16_t>(version & 0xffff);
  const auto revision = static_cast<std::uint16_t>(version >> 48);
  Layout layout;
  layout.nodeCount = revision < kNodeCountRevision ? kLegacyFrameStateNodeCount : nodeCount;
  layout.wordFlags = revision > kNodeCountRevision;
  layout.recordBytes = major < kModernMajorLimit && revision >= kLongRecordRevision ? 44 : 40;
  return layout;
}

// Ten frames of 21 nodes give 3 * 10 * 21 * 12 = 7560 bytes. A negative node count counts as zero,
// so the cast cannot turn it into a huge size.
std::uint64_t zeroBlockBytes(std::size_t frames, int nodeCount) {
  return 3ull * frames * static_cast<std::uint64_t>(nodeCount < 0 ? 0 : nodeCount) *
         kZeroEntryBytes;
}

// Reads size bytes whole (size at most sizeof buffer) for a ByteReader over them.
bool readBytes(std::FILE* file, std::uint8_t* buffer, std::size_t size) {
  return std::fread(buffer, 1, size, file) == size;
}

// Gathers fields and hands them to the file a piece at a time, so that a block of any length
// is written without being held whole.
class PieceWriter {
 public:
  explicit PieceWriter(std::FILE* file) : file_(file), out_(bytes_) {}
  ByteWriter& Out() { return out_; }
  // Writes what was gathered once it is a piece long (or always, when last).
  bool Flush(bool last = false) {
    if (bytes_.empty() || (!last && bytes_.size() < kPiece)) return true;
    const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), file_) == bytes_.size();
    // The bytes are dropped even when the write failed, so the caller has to stop at the first
    // false.
    bytes_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;
  std::FILE* file_;
  std::vector<std::uint8_t> bytes_;
  // Appends to bytes_, which therefore has to be declared, and so constructed, before it.
  ByteWriter out_;
};

// Seeking past the end succeeds, so the skipped bytes are checked against the file's size.
bool skipBytes(std::FILE* file, std::uint64_t skip) {
  if (skip == 0) return true;
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  // Once skip is known to fit in the rest of the file, the narrowing to long loses nothing.
  return end >= 0 && static_cast<std::uint64_t>(end - here) >= skip &&
         std::fseek(file, here + static_cast<long>(skip), SEEK_SET) == 0;
}

bool readWord(std::FILE* file, std::uint32_t& word) {
  std::uint8_t bytes[4];
  if (!readBytes(file, bytes, sizeof bytes)) return false;
  ByteReader in(bytes, sizeof bytes);
  return in.U32(word);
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

// The caller's header must carry a revision above 3802, or the block would be read back in an
// older layout. A frame without a state is stored as zeros, which keeps the later frames at their
// offsets.
bool writeFrameStateBlock(std::FILE* file, const StoredFrameList& frames, int nodeCount) {
  static const double kNoState[kStateSize] = {};
  PieceWriter pieces(file);
  ByteWriter& out = pieces.Out();
  for (const auto& frame : frames) {
    out.F64s(frame->state != nullptr ? frame->state : kNoState, kStateSize);
    if (!pieces.Flush()) return false;
  }
  for (std::uint64_t left = zeroBlockBytes(frames.size(), nodeCount); left > 0;) {
    // Chunks keep the buffer below 128 KiB however many frames there are.
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, 64 * 1024));
    out.Zeros(chunk);
    if (!pieces.Flush()) return false;
    left -= chunk;
  }
  for (const auto& frame : frames) {
    out.U32(frame->editedContacts & kContactBoneBits);
    if (!pieces.Flush()) return false;
  }
  for (const auto& frame : frames) {
    out.U32(frame->contactFlags & kContactBoneBits);
    if (!pieces.Flush()) return false;
  }
  // The destructor writes nothing, so the last partial piece goes out here.
  return pieces.Flush(true);
}

bool checkFrameStateBlock(std::FILE* file, std::size_t frames, std::uint64_t version,
                          int nodeCount) {
  const Layout layout = layoutOf(version, nodeCount);
  std::uint8_t bytes[kStateBytes];
  double state[kStateSize];
  for (std::size_t f = 0; f < frames; ++f) {
    if (!readBytes(file, bytes, kStateBytes)) return false;
    ByteReader in(bytes, kStateBytes);
    in.F64s(state, kStateSize);
    for (double v : state) {
      if (!plausibleNumber(v)) return false;
    }
  }
  if (!skipBytes(file, zeroBlockBytes(frames, layout.nodeCount))) return false;
  // Old records are only skipped: reading turns each value into a single bit, so none can name a
  // wrong bone.
  if (!layout.wordFlags) return skipBytes(file, frames * layout.recordBytes);
  for (std::size_t i = 0; i < 2 * frames; ++i) {
    std::uint32_t word = 0;
    if (!readWord(file, word) || (word & ~kContactBoneBits) != 0) return false;
  }
  return true;
}

// Frames change as they are read and a failure midway leaves the earlier ones changed, so
// checkFrameStateBlock has to pass first. Flag words are stored unmasked on the strength of that
// check.
bool readFrameStateBlock(std::FILE* file, StoredFrameList& frames, std::uint64_t version,
                         int nodeCount) {
  const Layout layout = layoutOf(version, nodeCount);
  std::uint8_t bytes[kStateBytes];
  for (auto& frame : frames) {
    if (!readBytes(file, bytes, kStateBytes)) return false;
    ByteReader in(bytes, kStateBytes);
    in.F64s(frame->OwnState(), kStateSize);
  }
  if (!skipBytes(file, zeroBlockBytes(frames.size(), layout.nodeCount))) return false;
  if (layout.wordFlags) {
    for (auto& frame : frames) {
      if (!readWord(file, frame->editedContacts)) return false;
    }
    for (auto& frame : frames) {
      if (!readWord(file, frame->contactFlags)) return false;
    }
    return true;
  }
  // Older files: per frame five pairs of int32 (contact, edited) in the legacy bone order.
  for (auto& frame : frames) {
    // The state buffer is reused here, so kStateBytes must be at least 44. Of a 44-byte record the
    // five pairs use 40 bytes and the last four are ignored.
    if (!readBytes(file, bytes, layout.recordBytes)) return false;
    ByteReader in(bytes, layout.recordBytes);
    for (int i = 0; i < 5; ++i) {
      std::int32_t contact = 0;
      std::int32_t edited = 0;
      in.I32(contact);
      in.I32(edited);
      setBit(frame->contactFlags, kLegacyContactOrder[i], contact != 0);
      setBit(frame->editedContacts, kLegacyContactOrder[i], edited != 0);
    }
  }
  return true;
}

bool writeFrameStateHeader(std::FILE* file, const LibraryVersion& version) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  out.Bytes(kFrameStateMagic, sizeof kFrameStateMagic);
  writeRecord(out, version);
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool readFrameStateHeader(std::FILE* file, std::uint64_t* version) {
  std::uint8_t bytes[kFrameStateHeaderSize];
  if (!readBytes(file, bytes, sizeof bytes)) return false;
  ByteReader in(bytes, sizeof bytes);
  char magic[sizeof kFrameStateMagic] = {};
  LibraryVersion v;
  in.Bytes(magic, sizeof magic);
  readRecord(in, v);
  // A wrong magic returns before the caller's version is touched.
  if (std::memcmp(magic, kFrameStateMagic, sizeof magic) != 0) return false;
  *version = v.Packed();
  return true;
}

}  // namespace ck
