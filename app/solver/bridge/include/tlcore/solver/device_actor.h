// The actor of a live device: one performer whose sensors stream through an equipment. The
// bridge of that equipment creates it, the actors manager owns it, and Initialize binds the
// device's sensor ids to its bones by the equipment's family.
//
// Threads: made, bound and destroyed on the GUI thread. The sensor range is written only while
// no frame can be routed to the actor (before it is listed by its bridge, or while the bridge's
// frame listener is detached) and read by the bridge under its mutex.
#pragma once

#include <cstdint>

#include "tlcore/solver/actor.h"

namespace tlcore {

class EquipmentExt;
namespace internal {
class EquipmentExtImpl;
}
namespace solver {
class ActorsManager;
class CoreSolver;
}  // namespace solver

class DeviceActor : public solver::Actor {
 public:
  // A device actor (kind 0) of the bridge `owner`, which it does not own, solved through
  // `solver`; its sensors are bound by `core`'s join maps, between the binding notices of
  // `actors`, the list that owns it.
  DeviceActor(internal::EquipmentExtImpl* owner, solver::CoreSolver* core,
              solver::ActorSolver* solver, solver::ActorsManager* actors);
  ~DeviceActor() override;

  // The extension whose bridge made the actor.
  EquipmentExt* GetEquipmentExt() const;
  internal::EquipmentExtImpl* GetOwnerImpl() const { return owner_; }

  // 0 legacy suit, 1 Tamber hub, 2 Drivara suit.
  int GetDeviceType() override;
  // The equipment's receiving rates, indexed by sensor id - 1: ids 1 to 19 for the legacy and
  // Drivara families, 1 to 255 for a Tamber hub; another family leaves the table alone.
  void GetSensorReceivingStatus(float* rates) override;
  // Binds the equipment's sensors to the actor's bones, between the actors manager's two binding
  // notices.
  void Initialize() override;

  // The actor's block of sensor ids on a legacy suit with several actors; both 0 otherwise.
  std::int32_t GetFirstSensorId() const { return firstSensorId_; }
  std::int32_t GetSensorCount() const { return sensorCount_; }
  bool HoldsSensorId(std::int32_t sensorId) const {
    return firstSensorId_ <= sensorId && sensorId < firstSensorId_ + sensorCount_;
  }
  // True when the floating sensors' placement was a choice the user may want to check.
  bool IsCandidate() const { return candidate_; }
  bool HasFingerSensors() const { return hasFingerSensors_; }

 private:
  void BindLegacySensors();
  void BindTamberSensors();
  void BindDrivaraSensors();
  // Ends a binding: the combination mode the bound bones form.
  void SetCombinationModeOf(const std::vector<int>& bones);

  internal::EquipmentExtImpl* owner_;
  solver::CoreSolver* core_;
  solver::ActorsManager* actors_;
  std::int32_t firstSensorId_ = 0;
  std::int32_t sensorCount_ = 0;
  bool candidate_ = false;
  bool hasFingerSensors_ = false;
};

}  // namespace tlcore
