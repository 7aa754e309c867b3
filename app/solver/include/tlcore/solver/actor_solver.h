// The process-wide object through which the application changes how the library solves one
// actor. It keeps per actor the settings the library cannot report (SolvingFactors, hung on the
// actor), tells its listeners about every change, relays calibration progress and prop data,
// answers which combination modes an actor's sensors allow, re-solves recorded frames, and builds
// an actor's joint tree from its BVH header text.
//
// Threads: the operations and the solving-factors listeners run on the GUI thread. The
// calibration delegates and prop-data listeners are called on the library's solving thread, with
// the library's frame locks held; listMutex_ guards their two lists and is held while they are
// called, so they must not register or unregister listeners of these lists from those calls, push
// data or wait for the GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tlcore/solver/actor_solver_base.h"
#include "tlcore/solver/records.h"

namespace tlcore {
namespace solver {

class Actor;
class CoreSolver;
class PlayController;

class ActorSolver : public ActorSolverBase {
 public:
  // What the library cannot report about an actor's solving; one record per actor.
  struct SolvingFactors {
    double yaw = 0;  // the model rotation last set
    double pitch = 0;
    double roll = 0;
    std::uint32_t magneticImmunity = 0;
    bool climbContact = false;
    std::uint32_t combinationMode = 5;  // undetermined
    bool calibrated = false;
  };

  // The contact-point groups of the Kalman switches.
  enum EContactPoint { kFeet = 0, kHands = 1, kHip = 2 };

  class ICalibrationDelegate {
   public:
    virtual ~ICalibrationDelegate() = default;
    // Solving thread; progress 0 to 1.
    virtual void OnCalibrationProgress(Actor* actor, double progress) = 0;
  };

  class ISolvingFactorsListener {
   public:
    virtual ~ISolvingFactorsListener() = default;
    virtual void OnKalmanParametersChanged(const KalmanParameters*, Actor*) {}
    virtual void OnSmoothFilterEnabled(bool /*enabled*/, Actor*) {}
    virtual void OnBoneDimensionsChanged(Actor*) {}
    virtual void OnSensorCombinationModeChanged(int /*mode*/, Actor*) {}
    virtual void OnFramesRecalculating(int /*start*/, int /*end*/, Actor*) {}
    virtual void OnFramesRecalculated(int /*start*/, int /*end*/, Actor*) {}
    virtual void OnKalmanFlagChanged(int /*kind*/, bool /*value*/, Actor*) {}
  };

  class IPropDataListener {
   public:
    virtual ~IPropDataListener() = default;
    // Solving thread; the record is valid during the call only.
    virtual void OnPropData(Actor* actor, const PropData* data) = 0;
  };

  // One joint of an actor's BVH skeleton.
  struct BvhJoint {
    std::vector<float> endSite;  // the end site's offset when the joint has one, else empty
    std::vector<float> offset;   // x, y, z
    std::string name;
    std::vector<std::int32_t> channelCodes;           // 0 Xposition ... 5 Zrotation, in file order
    std::vector<std::unique_ptr<BvhJoint>> children;  // in file order

    std::vector<std::int32_t> channels() const { return channelCodes; }
  };

  // An actor's joint tree; the caller of GetBvhHierarchy owns it.
  struct BvhHierarchy {
    std::unique_ptr<BvhJoint> root;
    std::string name;  // the actor's library name
    std::uint32_t actorId = 0;
  };

  // The process-wide solver, over the process-wide core solver and play controller.
  static ActorSolver* GetInstance();

  // Registers the calibration-progress and prop-data callbacks with the library. A recording's
  // header texts come from `core`'s player factory; re-solving frames pauses the player of
  // `controller` while it plays, and the origin is reset through `controller`.
  ActorSolver(CoreSolver* core, PlayController* controller);
  ~ActorSolver() override;

  // Start-up step kept in the application's order. The library's callbacks find their actors in
  // the list that the actors manager over this solver hands it as it initialises.
  void Initialize() {}
  // The library's callbacks find their actors in `actors` (not owned; null: callbacks are
  // dropped).
  void Initialize(ActorsManagerBase* actors) { SetActorsManager(actors); }
  PlayController* GetPlayController() const { return controller_; }

  void AddCalibrationDelegate(ICalibrationDelegate* delegate);
  void RemoveCalibrationDelegate(ICalibrationDelegate* delegate);
  void AddSolvingFactorsListener(ISolvingFactorsListener* listener);
  void RemoveSolvingFactorsListener(ISolvingFactorsListener* listener);
  void AddPropDataListener(IPropDataListener* listener);
  void RemovePropDataListener(IPropDataListener* listener);

  // The library's accelerometer range for sensors that report none, in g.
  int GetDefaultAcceleratorRange() const { return defaultAcceleratorRange_; }

  // Settings kept in the actor's solving factors.
  SolvingFactors* GetSolvingFactors(Actor* actor);
  void EnableClimbContact(bool enable, Actor* actor);
  bool IsClimbContactEnabled(Actor* actor);
  void SetMagneticImmunity(int level, Actor* actor);
  int GetMagneticImmunity(Actor* actor);
  // Yaw, pitch, roll.
  void SetActorRotation(const double rotation[3], Actor* actor);
  void GetActorRotation(double out[3], Actor* actor);
  bool IsCalibrated(Actor* actor);
  void SetCalibrated(Actor* actor);
  // Stored; unless it is 5 (undetermined) sent to the library; the listeners hear it in any case.
  void SetSensorCombinationMode(int mode, Actor* actor);
  // A device actor's stored mode, a file actor's mode as the library has it.
  int GetSensorCombinationMode(Actor* actor);

  // Settings held by the library, with notifications.
  void EnableSmoothFilter(bool enable, Actor* actor);
  void SetBoneDimensions(const BoneDimensions* dimensions, Actor* actor);
  void GetBoneDimensions(BoneDimensions* out, Actor* actor);
  // Writes the library's own body dimensions back, so that every listener hears them.
  void RefreshBoneDimensions(Actor* actor);
  void SetKalmanParams(const KalmanParameters* params, Actor* actor);
  // Kind 0 feet, 1 hands, 2 hip contacts; any other kind is false and changes nothing.
  bool GetKalmanFlag(int kind, Actor* actor);
  void SetKalmanFlag(int kind, bool value, Actor* actor);
  void SetStepConstraint(double value, Actor* actor);
  // The library's values, with the actor's own step constraint when it has one.
  void GetStiffnessPercent(float* joint, float* step, float* stepConstraint, Actor* actor);

  // Sensors and props.
  // Records bone -> sensor in the actor's binding; a prop bone of the actor is bound in the
  // library too. Always true.
  bool BindPropSensor(int bone, std::uint8_t sensorId, Actor* actor);
  void ClearSensorBinding(Actor* actor);
  // Whether the bones that carry a sensor in the library form the mode.
  bool IsSensorCombinationMode(int mode, Actor* actor);
  bool HasSensorsForCombination(int mode, Actor* actor);
  // Kind 0 narrows to an arm, 1 keeps the mode, 2 keeps a full or lower body.
  bool CanSwitchCombinationMode(int kind, Actor* actor);

  // Recordings: re-solves frames start to end (pausing a playing player meanwhile), and puts the
  // actor back at the origin (refreshing the shown frame of a paused recording).
  void CalculateFrames(int start, int end, Actor* actor);
  void ZeroOutPosition(Actor* actor);

  // The BVH header text the player factory last received for the actor; empty when none.
  void GetBvhHeaderText(Actor* actor, std::string* out);
  // The actor's joint tree from that text, for the caller to keep; null while no header text has
  // arrived.
  std::unique_ptr<BvhHierarchy> GetBvhHierarchy(Actor* actor);

  // Solving thread.
  void OnCalibrationProgress(BaseActor* actor, double progress) override;
  void OnPropData(BaseActor* actor, const PropData* data) override;

 private:
  template <typename Call>
  void NotifyListeners(Call call);

  CoreSolver* core_;
  PlayController* controller_;
  std::mutex listMutex_;  // guards calibrationDelegates_ and propListeners_
  std::vector<ICalibrationDelegate*> calibrationDelegates_;
  std::vector<ISolvingFactorsListener*> solvingFactorsListeners_;  // GUI thread only
  std::vector<IPropDataListener*> propListeners_;
  int defaultAcceleratorRange_ = 8;
};

}  // namespace solver
}  // namespace tlcore
