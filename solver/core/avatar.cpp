/*
 * Keeps one avatar's name and combination mode, and counts its sensor packets by bone: the binding
 * table turns a packet's sensor id into a bone, which feeds the receiving status.
 */
#include "core/avatar.h"

#include <cstdio>
#include <cstring>

#include "core/device_packet.h"
#include "core/last_error.h"
#include "core/multi_avatar_manager.h"

namespace ck {

Avatar::Avatar(MultiAvatarManager& manager, int index) : manager_(manager), index_(index) {
  std::snprintf(name_, sizeof name_, "Avatar%02d", index);
  stateTester_.SetFrequency(96);
}

Avatar::~Avatar() = default;

int Avatar::SetName(const char* name) {
  // 31 characters pass; 32 fail and leave the old name in place.
  if (std::strlen(name) > static_cast<std::size_t>(kMaxNameLength)) {
    return setLastError(kErrAvatarNameTooLong);
  }
  std::snprintf(name_, sizeof name_, "%s", name);
  return 0;
}

void Avatar::SetSensorCombinationMode(int mode) {
  std::lock_guard<std::mutex> lock(frameMutex_);
  combinationMode_ = mode;
}

void Avatar::OnDevicePacket(const std::uint8_t* packet) {
  const int bone = binding_.BoneOfSensor(packet[kSensorIdOffset]);
  // Packets whose sensor has no valid bone are not counted.
  if (!isValidBone(bone)) return;
  stateTester_.Count(bone);
}

}  // namespace ck
