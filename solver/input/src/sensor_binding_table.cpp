/*
 * Keeps a sensor id per bone and a reverse map from sensor to bone, and answers whether the bound
 * bones suffice for a combination mode or pose. Bind writes the forward array first, then rebuilds
 * the reverse entries of the two affected sensors from it. Each change takes a fresh stamp, by
 * which RawDataParse notices that its planned fill is stale.
 */
#include "ck/input/sensor_binding_table.h"

#include <atomic>

namespace ck {
namespace {

// Stamps of all tables come from one counter, so that a table copied from another never shares a
// stamp with a different binding.
std::uint64_t nextStamp() {
  static std::atomic<std::uint64_t> counter{0};
  // Relaxed order is enough because only uniqueness matters; the first stamp handed out is 1.
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

SensorBindingTable::SensorBindingTable() { Clear(); }

void SensorBindingTable::Bind(int bone, int sensorId) {
  const int former = ids_[bone];
  ids_[bone] = sensorId;
  // Must follow the write above: if bones 3 and 7 share a sensor and bone 3 leaves it, the search
  // now finds 7.
  Refresh(former);
  Refresh(sensorId);
  stamp_ = nextStamp();
}

void SensorBindingTable::Unbind(int bone) { Bind(bone, 0); }

void SensorBindingTable::Clear() {
  ids_.fill(0);
  boneOfSensor_.fill(-1);
  stamp_ = nextStamp();
}

int SensorBindingTable::LowestBoneOf(int sensorId) const {
  for (int bone = 0; bone < kBoneCount; ++bone) {
    if (ids_[bone] == sensorId) return bone;
  }
  return -1;
}

void SensorBindingTable::Refresh(int sensorId) {
  // Id 0 means unbound, and ids past the range have no reverse slot, though ids_ still keeps them.
  if (sensorId <= 0 || sensorId >= kPacketSensorIds) return;
  boneOfSensor_[static_cast<std::size_t>(sensorId)] =
      static_cast<std::int16_t>(LowestBoneOf(sensorId));
}

int SensorBindingTable::SensorOfBone(int bone) const { return isValidBone(bone) ? ids_[bone] : 0; }

const char* SensorBindingTable::BoneNameOfSensor(int sensorId) const {
  const int bone = BoneOfSensor(sensorId);
  return bone < 0 ? nullptr : standardBoneName(bone);
}

bool SensorBindingTable::HasArmSensor() const {
  return HasSensor(kRightArm) || HasSensor(kRightForeArm) || HasSensor(kLeftArm) ||
         HasSensor(kLeftForeArm);
}

bool SensorBindingTable::HasAllLegSensors() const {
  return HasSensor(kRightUpLeg) && HasSensor(kRightLeg) && HasSensor(kLeftUpLeg) &&
         HasSensor(kLeftLeg);
}

bool SensorBindingTable::HasHeadAndSpine() const { return HasSensor(kHead) && HasSensor(kSpine2); }

bool bindingSuitsCombinationMode(const SensorBindingTable& table, int mode) {
  switch (mode) {
    case 0:
      return table.HasArmSensor();
    case 1:
      return table.HasArmSensor() && table.HasSensor(kHips) && table.HasSensor(kSpine2);
    case 2:
      return table.HasAllLegSensors() && table.HasSensor(kSpine2) && table.HasSensor(kHips);
    case 3:
      return table.HasAllLegSensors() && table.HasSensor(kHips);
    default:
      return false;
  }
}

bool bindingAllowsPose(const SensorBindingTable& table, int pose, int combinationMode) {
  switch (pose) {
    case 0:
      return table.HasArmSensor();
    case 1:
      // Combination mode 3 requires no arm sensor, so this pose is allowed there without one.
      return combinationMode == 3 || table.HasArmSensor();
    case 2:
      return table.HasAllLegSensors();
    case 3:
      return table.HasHeadAndSpine();
    default:
      return false;
  }
}

}  // namespace ck
