/*
 * Estimates the memory a raw recording's stored frames will take, sums what the avatars' stored
 * frames hold now, and tells whether a need fits into the room there is plus what will be freed.
 */
#include "ck/session/stored_frame_budget.h"

#include <algorithm>

#include "ck/base/memory_room.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/stored_frame.h"

namespace ck {
namespace {

// Bones beyond the segments that carry data without a sensor of their own: the five finger
// roots of each hand take the hand's data.
constexpr int kFollowingBones = 10;

int bonesWithData(const std::array<int, kBoneCount>& sensorIds) {
  int bones = kSegmentCount + kFollowingBones;
  for (int bone = kSegmentCount; bone < kBoneCount; ++bone) {
    if (sensorIds[static_cast<std::size_t>(bone)] > 0) ++bones;
  }
  // The following bones are counted up front, so sensors on many later bones can push the sum past
  // the table; the cap keeps it at kBoneCount.
  return std::min(bones, kBoneCount);
}

}  // namespace

std::uint64_t storedFramesNeed(const RawFrameLayout& layout,
                               const std::vector<std::uint8_t>& frameBytes) {
  RawFrameCounter counter(layout);
  counter.Add(frameBytes.data(), static_cast<std::int64_t>(frameBytes.size()));
  std::uint64_t need = 0;
  for (int a = 0; a < layout.AvatarCount(); ++a) {
    const auto frames = static_cast<std::uint64_t>(counter.FramesOf(a));
    // Each avatar is priced by its own sensors, so equal frame counts can need different amounts.
    need += frames * StoredFrame::EstimatedBytes(
                         bonesWithData(layout.sensorIds[static_cast<std::size_t>(a)]));
  }
  return need;
}

std::uint64_t storedFramesHeld(MultiAvatarManager& manager) {
  // Held until the sum is complete, so that it spans all avatars under one hold.
  const RoadHold road(manager);
  std::uint64_t held = 0;
  for (int i = 0; i < manager.AvatarCount(); ++i)
    held += manager.AvatarAt(i)->StoredFrames().HeldBytes();
  return held;
}

bool fitsInMemory(std::uint64_t need, std::uint64_t freed) {
  const std::uint64_t room = memoryRoomBytes();
  // The subtraction runs only when need exceeds room, so it cannot wrap, and no sum of room and
  // freed can overflow. With need 10 and room 6, freed must be at least 4.
  return need <= room || need - room <= freed;
}

}  // namespace ck
