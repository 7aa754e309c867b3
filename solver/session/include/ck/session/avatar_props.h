// An avatar's seven prop slots (bones 160..166): their sensors, parents and installation, and
// their joints in the BVH skeleton. Slots outside 0..6 are ignored.
#pragma once

#include <array>
#include <cstddef>

#include "CkLib/ck_library.h"
#include "ck/output/bone_transform_set.h"
#include "ck/solving/calculated_frame.h"
#include "ck/solving/prop_tracker.h"

namespace ck {

class Avatar;
class MultiAvatarManager;

class AvatarProps final : public IPropParents {
 public:
  AvatarProps(Avatar& avatar, MultiAvatarManager& manager);
  AvatarProps(const AvatarProps&) = delete;
  AvatarProps& operator=(const AvatarProps&) = delete;

  const PropTracker& Prop(int slot) const { return props_[static_cast<std::size_t>(slot)]; }
  int PropParentBone(int slot) const override;
  int PropSensorId(int slot) const override;

  // Sensor 0 unbinds the slot's bone.
  void SetPropSensor(int slot, int sensorId);
  void GetPropInfo(int slot, PropInfo* out) const;
  // Parent first (when it changes), then sensor and name.
  void SetPropInfo(int slot, const PropInfo& info);
  // Moves the prop's joint in the skeleton while the slot is part of the BVH.
  void SetPropParent(int slot, int parent);
  // Adds or removes the prop's joint under its parent's; false with error 403 when the parent
  // has no joint (the wish is kept and honoured by a later parent).
  bool SetPropAsBvhPart(int slot, int inBvh);
  void SetPropInstallationPosition(int slot, const PropPosition& pos);
  void GetPropInstallationPosition(int slot, PropPosition* out) const;

  // Bit k set while prop slot k has a sensor.
  unsigned PropsWithSensor() const;
  // The seven trackers in slot order, for the outputs to read.
  const PropTracker* Trackers() const { return props_.data(); }
  // Every slot follows the data rate (the settings role keeps it) and the BVH rotation order (the
  // outputs keep it).
  void SetFrequency(int hz);
  void SetRotationOrder(int rotationOrder);
  // The props with a sensor on a body segment follow the segment's state in a frame that carries
  // its input and state (the outputs' step of a frame that is not solved).
  void UpdateTrackers(const CalculatedFrame& frame);

 private:
  using Slots = std::array<PropTracker, kPropSlotCount>;
  static Slots MakePropTrackers();

  Avatar& avatar_;
  MultiAvatarManager& manager_;
  Slots props_ = MakePropTrackers();
};

}  // namespace ck
