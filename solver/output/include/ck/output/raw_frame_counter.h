// The packet records that follow a raw recording's header: which avatar each belongs to, and
// how many frames they make.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ck/base/standard_bone_table.h"

namespace ck {

// How the packet records of a file are laid out and which avatar each belongs to.
struct RawFrameLayout {
  int stride = 38;                 // bytes per record
  bool avatarByteInRecord = true;  // the avatar index is byte 37; else from the sensor id
  int sensorsPerAvatar = 255;
  std::vector<std::array<int, kBoneCount>> sensorIds;  // per avatar, as bound in its record

  int AvatarCount() const { return static_cast<int>(sensorIds.size()); }
  // The avatar of a record, or -1 when the file has no such avatar.
  int AvatarOfRecord(const std::uint8_t* record) const;
};

// Counts the frames of records that arrive in pieces, so that a recording of any length is
// counted without holding it in memory.
class RawFrameCounter {
 public:
  explicit RawFrameCounter(const RawFrameLayout& layout);
  // Whole records only: a piece whose length is not a multiple of the stride drops its tail.
  void Add(const std::uint8_t* records, std::int64_t length);
  // Frames (two per device frame) of the records so far: 2 x L - 2 where L is the smallest
  // number of frame starts plus one among the avatars that have any.
  int Frames() const;
  // Frames of the records so far for one avatar (two per frame start).
  std::int64_t FramesOf(int avatar) const;

 private:
  const RawFrameLayout& layout_;
  std::vector<std::array<bool, 256>> bound_;  // per avatar: which sensor ids it binds
  std::vector<int> lastFrameId_;
  std::vector<std::int64_t> starts_;
  bool first_ = true;
};

// The frames of records held in memory; -1 for a null block.
int countRawFrames(const std::uint8_t* data, std::int64_t length, const RawFrameLayout& layout);

}  // namespace ck
