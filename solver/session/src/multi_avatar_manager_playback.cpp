// The manager's side of raw playback: packets of a playing recording re-fed to the raw export
// and the receiving-status counters.
#include <cstring>

#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {

void MultiAvatarManager::FeedRawPackets(const std::uint8_t* block, int length, int stride) {
  if (block == nullptr || length <= 0 || stride < kSensorPacketLength) return;
  for (int pos = 0; pos + stride <= length; pos += stride) {
    const std::uint8_t* record = block + pos;
    int avatar;
    if (stride >= kRoutedRecordLength) {
      avatar = record[kSensorPacketLength];
    } else {
      avatar = (record[kSensorIdOffset] - 1) / sensorsPerAvatar_;
    }
    // Records of an avatar that does not exist end the block.
    if (avatar < 0 || avatar >= AvatarCount()) return;
    std::uint8_t routed[kRoutedRecordLength];
    std::memcpy(routed, record, kSensorPacketLength);
    routed[kSensorPacketLength] = static_cast<std::uint8_t>(avatar);
    recording_.Push(routed);
    Avatar& target = *avatars_[static_cast<std::size_t>(avatar)];
    target.Outputs().PushRawTextPacket(record);
    const int bone = target.Input().Binding().BoneOfSensor(record[kSensorIdOffset]);
    if (isValidBone(bone)) target.Input().CountReceived(bone);
  }
}

}  // namespace ck
