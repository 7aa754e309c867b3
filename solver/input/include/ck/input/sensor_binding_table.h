// Which sensor id (1..255) each bone of an avatar carries; 0 means no sensor.
#pragma once

#include <array>
#include <cstdint>

#include "ck/base/standard_bone_table.h"

namespace ck {

class SensorBindingTable {
 public:
  SensorBindingTable();

  // No checks: callers pass bones 0..166. Binding 0 unbinds.
  void Bind(int bone, int sensorId);
  void Unbind(int bone);
  void Clear();

  // The lowest bone bound to the sensor; -1 for sensor 0 or a sensor bound nowhere. Every
  // packet asks this, so ids a packet can carry are answered from a table kept by Bind.
  int BoneOfSensor(int sensorId) const {
    if (sensorId > 0 && sensorId < kPacketSensorIds)
      return boneOfSensor_[static_cast<std::size_t>(sensorId)];
    return sensorId == 0 ? -1 : LowestBoneOf(sensorId);
  }
  // The id bound to the bone; 0 for a bone outside the table.
  int SensorOfBone(int bone) const;
  // Standard name of the lowest bone bound to the sensor; null when there is none.
  const char* BoneNameOfSensor(int sensorId) const;

  bool HasSensor(int bone) const { return ids_[bone] != 0; }
  bool HasArmSensor() const;      // an upper arm or forearm
  bool HasAllLegSensors() const;  // both upper and lower legs
  bool HasHeadAndSpine() const;   // Head and Spine2

  int Count() const { return kBoneCount; }
  // Changes with every Bind and Clear, unique across all tables: whoever plans work on a binding
  // knows from it whether the plan still holds.
  std::uint64_t Stamp() const { return stamp_; }

 private:
  // Sensor ids a packet's byte can hold; other ids (from a recorded set-up) are searched.
  static constexpr int kPacketSensorIds = 256;

  int LowestBoneOf(int sensorId) const;
  // Recomputes the table's entry of one id after a change of the bones it is bound to.
  void Refresh(int sensorId);

  std::array<int, kBoneCount> ids_{};
  std::array<std::int16_t, kPacketSensorIds> boneOfSensor_{};  // -1: bound nowhere
  std::uint64_t stamp_ = 0;
};

// Whether the binding suits a sensor combination mode (0 arm only, 1 upper body, 2 full body,
// 3 lower body); mode 4 and others never suit.
bool bindingSuitsCombinationMode(const SensorBindingTable& table, int mode);

// Whether the binding allows calibrating a pose (0 T, 1 A, 2 S, 3 head against the upper back).
bool bindingAllowsPose(const SensorBindingTable& table, int pose, int combinationMode);

}  // namespace ck
