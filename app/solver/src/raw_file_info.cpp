/*
 * Copies the library's description of a raw file into one block owned by the object: a 36-byte
 * header, then one 1432-byte record per avatar. The constructor does the copying and replaces the
 * accelerator type codes by ranges; the getters then read fields at fixed offsets. They do not
 * check for a block, so they may be called only when construction made one.
 */
#include "tlcore/solver/raw_file_info.h"

#include <cstdlib>
#include <cstring>

#include "CkLib.h"
#include "library_codes.h"
#include "tlcore/solver/records.h"

namespace tlcore {
namespace solver {
namespace {

static_assert(sizeof(::RawFileInfo) == 44, "the library's header record is packed, 44 bytes");
static_assert(offsetof(::RawFileInfo, avatars) == RawFileInfo::kHeaderBytes,
              "the avatar pointer follows the 36 header bytes");
static_assert(sizeof(RawAvatarInfo) == RawFileInfo::kAvatarBytes, "an avatar record is 1432 bytes");

constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kDeviceTypeAt = 16;
constexpr std::size_t kFrequencyAt = 20;
constexpr std::size_t kFrameCountAt = 24;
constexpr std::size_t kDurationAt = 28;
constexpr std::size_t kAvatarCountAt = 32;
// From here on the offsets count from the start of an avatar record, not of the header; the name
// fills the record's first 32 bytes.
constexpr std::size_t kNameBytes = 32;
constexpr std::size_t kCombinationModeAt = 32;
constexpr std::size_t kFrontDirectionAt = 36;
constexpr std::size_t kBodyDimensionsAt = 48;
constexpr std::size_t kSensorIdsAt = 96;
constexpr std::size_t kAcceleratorsAt = 764;

std::int32_t ReadInt32(const std::uint8_t* at) {
  std::int32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void WriteInt32(std::uint8_t* at, std::int32_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

void RawFileInfo::FreeBlock::operator()(std::uint8_t* block) const { std::free(block); }

RawFileInfo::RawFileInfo(const std::string& path) {
  const ::RawFileInfo* info = CkGetRawFileInfo(path.c_str());
  // A negative count would become a huge size in the cast below, and a positive one needs records
  // to copy. In these cases the object stays without a block.
  if (info == nullptr || info->avatarCount < 0 ||
      (info->avatarCount > 0 && info->avatars == nullptr)) {
    return;
  }
  const std::size_t count = static_cast<std::size_t>(info->avatarCount);
  // Two avatars, for example, need 36 + 2 * 1432 = 2900 bytes; with none the block is just the
  // header.
  const std::size_t size = kHeaderBytes + count * kAvatarBytes;
  // Raw storage, so that the floats inside may be read in place.
  block_.reset(static_cast<std::uint8_t*>(std::malloc(size)));
  if (block_ == nullptr) return;
  size_ = size;
  std::memcpy(block_.get(), info, kHeaderBytes);
  if (count > 0) std::memcpy(block_.get() + kHeaderBytes, info->avatars, count * kAvatarBytes);
  for (std::size_t a = 0; a < count; ++a) {
    std::uint8_t* codes = block_.get() + kHeaderBytes + a * kAvatarBytes + kAcceleratorsAt;
    for (int bone = 0; bone < kStandardBoneCount; ++bone) {
      std::uint8_t* at = codes + 4 * bone;
      // Converts the code in the copy only, leaving the library's record as it was. For avatar 1
      // and bone 2 the slot lies at 36 + 1432 + 764 + 8 = 2240.
      WriteInt32(at, internal::AcceleratorRangeOfType(ReadInt32(at)));
    }
  }
}

int RawFileInfo::ReadInt(std::size_t offset) const { return ReadInt32(block_.get() + offset); }

const std::uint16_t* RawFileInfo::GetLibVersion() const {
  return reinterpret_cast<const std::uint16_t*>(block_.get() + kVersionAt);
}

RawFileInfo::CreationTime RawFileInfo::GetCreationTime() const {
  // The year takes bytes 6 and 7, the other parts one byte each from 5 down to 1; byte 0 is not
  // used.
  const std::uint8_t* at = block_.get();
  std::uint16_t year = 0;
  std::memcpy(&year, at + 6, sizeof year);
  return {year, at[5], at[4], at[3], at[2], at[1]};
}

int RawFileInfo::GetDeviceType() const { return ReadInt(kDeviceTypeAt); }
int RawFileInfo::GetFrequency() const { return ReadInt(kFrequencyAt); }
int RawFileInfo::GetFrameCount() const { return ReadInt(kFrameCountAt); }
int RawFileInfo::GetDuration() const { return ReadInt(kDurationAt); }
int RawFileInfo::GetAvatarCount() const { return ReadInt(kAvatarCountAt); }

RawFileInfo::AvatarInfo RawFileInfo::GetAvatarInfo(int index) const {
  // The index is not checked: it must lie between 0 and GetAvatarCount() - 1.
  return AvatarInfo(block_.get() + kHeaderBytes + static_cast<std::size_t>(index) * kAvatarBytes);
}

std::string RawFileInfo::AvatarInfo::GetName() const {
  const char* name = reinterpret_cast<const char*>(record_);
  // The length is capped because a name that fills all 32 bytes has no terminating zero.
  return std::string(name, strnlen(name, kNameBytes));
}

int RawFileInfo::AvatarInfo::GetSensorCombinationMode() const {
  return ReadInt32(record_ + kCombinationModeAt);
}

const float* RawFileInfo::AvatarInfo::GetFrontDirection() const {
  return reinterpret_cast<const float*>(record_ + kFrontDirectionAt);
}

const float* RawFileInfo::AvatarInfo::GetBodyDimensions() const {
  return reinterpret_cast<const float*>(record_ + kBodyDimensionsAt);
}

void RawFileInfo::AvatarInfo::GetBoundBones(std::vector<int>& bones) const {
  bones.clear();
  for (int bone = 0; bone < kStandardBoneCount; ++bone) {
    // A sensor id of zero means that the bone has no sensor.
    if (ReadInt32(record_ + kSensorIdsAt + 4 * bone) != 0) bones.push_back(bone);
  }
}

}  // namespace solver
}  // namespace tlcore
