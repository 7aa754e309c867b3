/*
 * Estimates how many frames raw records hold by counting, per avatar, the records at which the
 * frame id changes. Counts and last ids persist between Add calls, so data can arrive in pieces.
 * Frames doubles the smallest non-zero count, while FramesOf doubles one avatar's own.
 */
#include "ck/output/raw_frame_counter.h"

#include <limits>

#include "ck/output/raw_file_format.h"

namespace ck {
namespace {

constexpr int kSensorIdLimit = 255;

}  // namespace

int RawFrameLayout::AvatarOfRecord(const std::uint8_t* record) const {
  // Sensor ids count from 1: with 16 per avatar, ids 1 to 16 give avatar 0 and 17 gives 1.
  const int avatar = avatarByteInRecord ? record[kRawAvatarIndexOffset]
                                        : (record[kRawSensorIdOffset] - 1) / sensorsPerAvatar;
  return avatar >= 0 && avatar < AvatarCount() ? avatar : -1;
}

// A last id of -1 can't equal a byte-sized frame id, so an avatar's first bound record counts as a
// start.
RawFrameCounter::RawFrameCounter(const RawFrameLayout& layout)
    : layout_(layout),
      bound_(static_cast<std::size_t>(layout.AvatarCount())),
      lastFrameId_(static_cast<std::size_t>(layout.AvatarCount()), -1),
      starts_(static_cast<std::size_t>(layout.AvatarCount()), 0) {
  for (int a = 0; a < layout.AvatarCount(); ++a) {
    bound_[static_cast<std::size_t>(a)].fill(false);
    for (int id : layout.sensorIds[static_cast<std::size_t>(a)]) {
      if (id > 0 && id <= kSensorIdLimit)
        bound_[static_cast<std::size_t>(a)][static_cast<std::size_t>(id)] = true;
    }
  }
}

void RawFrameCounter::Add(const std::uint8_t* records, std::int64_t length) {
  if (records == nullptr || layout_.AvatarCount() == 0 || layout_.stride <= kRawSensorIdOffset ||
      (layout_.avatarByteInRecord && layout_.stride <= kRawAvatarIndexOffset)) {
    return;
  }
  // A trailing partial record is dropped, not kept for the next call, so each piece must begin on
  // a record boundary.
  for (std::int64_t pos = 0; pos + layout_.stride <= length; pos += layout_.stride) {
    const std::uint8_t* record = records + pos;
    const int avatar = layout_.AvatarOfRecord(record);
    if (avatar < 0) continue;
    const auto a = static_cast<std::size_t>(avatar);
    const int frameId = record[kRawFrameIdOffset];
    const int sensorId = record[kRawSensorIdOffset];
    // The first record with a valid avatar counts even if its sensor is unbound; after that, bound
    // ids 5, 5, 6 add one start per change.
    if (first_ || (frameId != lastFrameId_[a] && bound_[a][static_cast<std::size_t>(sensorId)])) {
      first_ = false;
      ++starts_[a];
      lastFrameId_[a] = frameId;
    }
  }
}

int RawFrameCounter::Frames() const {
  std::int64_t smallest = 0;
  for (std::int64_t s : starts_) {
    // Avatars without starts are skipped: 0, 5 and 3 leave 3, so the result is 6.
    if (s > 0 && (smallest == 0 || s < smallest)) smallest = s;
  }
  // With the end of the data appended, L = starts + 1 and 2 x L - 2 = 2 x starts.
  const std::int64_t frames = 2 * smallest;
  return frames > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                  : static_cast<int>(frames);
}

std::int64_t RawFrameCounter::FramesOf(int avatar) const {
  if (avatar < 0 || avatar >= static_cast<int>(starts_.size())) return 0;
  return 2 * starts_[static_cast<std::size_t>(avatar)];
}

int countRawFrames(const std::uint8_t* data, std::int64_t length, const RawFrameLayout& layout) {
  if (data == nullptr) return -1;
  RawFrameCounter counter(layout);
  counter.Add(data, length);
  return counter.Frames();
}

}  // namespace ck
