/*
 * Puts per-actor settings, listener calls and frame recalculation on top of the plain library
 * calls of ActorSolverBase. A setter records its value in the actor or passes it to the base first
 * and calls the solving-factor listeners last, so a listener that reads back gets the new state.
 * Calibration progress and prop data run the other way: the base class finds the actor and calls
 * the overrides at the end, which hand the event on while holding listMutex_. The solving-factor
 * listeners are not covered by that mutex, so registering and notifying them belongs on one
 * thread.
 */
#include "tlcore/solver/actor_solver.h"

#include <algorithm>
#include <utility>

#include "list_removal.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/play_controller.h"

namespace tlcore {
namespace solver {
namespace {

// Playing backwards counts as playing too; paused and every other state do not.
bool IsPlaying(int state) {
  return state == PlayController::kPlaying || state == PlayController::kPlayingReverse;
}

}  // namespace

// The core solver and the controller are fetched before the constructor runs, so asking for this
// instance first also sets up those two.
ActorSolver* ActorSolver::GetInstance() {
  static ActorSolver instance(CoreSolver::GetInstance(), PlayController::GetInstance());
  return &instance;
}

ActorSolver::ActorSolver(CoreSolver* core, PlayController* controller)
    : core_(core), controller_(controller) {}

ActorSolver::~ActorSolver() = default;

// OnCalibrationProgress walks this list under the same mutex, which is not recursive: a delegate
// must not add or remove delegates from inside its callback.
void ActorSolver::AddCalibrationDelegate(ICalibrationDelegate* delegate) {
  std::lock_guard<std::mutex> lock(listMutex_);
  calibrationDelegates_.push_back(delegate);
}

// Waits for a progress round that is under way, so the delegate is not being called from that list
// while it is taken out.
void ActorSolver::RemoveCalibrationDelegate(ICalibrationDelegate* delegate) {
  std::lock_guard<std::mutex> lock(listMutex_);
  internal::RemoveFirst(calibrationDelegates_, delegate);
}

void ActorSolver::AddSolvingFactorsListener(ISolvingFactorsListener* listener) {
  solvingFactorsListeners_.push_back(listener);
}

void ActorSolver::RemoveSolvingFactorsListener(ISolvingFactorsListener* listener) {
  internal::RemoveFirst(solvingFactorsListeners_, listener);
}

void ActorSolver::AddPropDataListener(IPropDataListener* listener) {
  std::lock_guard<std::mutex> lock(listMutex_);
  propListeners_.push_back(listener);
}

void ActorSolver::RemovePropDataListener(IPropDataListener* listener) {
  std::lock_guard<std::mutex> lock(listMutex_);
  internal::RemoveFirst(propListeners_, listener);
}

// By index: a listener that unregisters during the call costs a skipped neighbour at worst.
template <typename Call>
void ActorSolver::NotifyListeners(Call call) {
  // The size is read again on each pass, which keeps the index in bounds when the list shrinks.
  // With three listeners, if the second removes itself at i = 1, the third moves to index 1 and is
  // missed, and the loop ends at i = 2 because the size is now 2. A listener added during the
  // round is still reached.
  for (std::size_t i = 0; i < solvingFactorsListeners_.size(); ++i) {
    call(solvingFactorsListeners_[i]);
  }
}

// Creates the factors on first use, for getters as well as setters, so a getter on a fresh actor
// returns the defaults of SolvingFactors. The actor owns the object; the pointer must not be kept
// beyond the actor's life. The actor itself must not be null.
ActorSolver::SolvingFactors* ActorSolver::GetSolvingFactors(Actor* actor) {
  if (actor->solvingFactors_ == nullptr)
    actor->solvingFactors_ = std::make_unique<SolvingFactors>();
  return actor->solvingFactors_.get();
}

// The flag is kept in the factors because the base call only sends it on; IsClimbContactEnabled
// answers from this copy and does not ask the library.
void ActorSolver::EnableClimbContact(bool enable, Actor* actor) {
  GetSolvingFactors(actor)->climbContact = enable;
  ActorSolverBase::EnableClimbContact(enable, actor);
}

bool ActorSolver::IsClimbContactEnabled(Actor* actor) {
  return GetSolvingFactors(actor)->climbContact;
}

// The base passes only levels 0 to 2 on to the library, so callers have to stay within that range.
void ActorSolver::SetMagneticImmunity(int level, Actor* actor) {
  GetSolvingFactors(actor)->magneticImmunity = static_cast<std::uint32_t>(level);
  EnableMagneticImmune(level, actor);
}

int ActorSolver::GetMagneticImmunity(Actor* actor) {
  return static_cast<int>(GetSolvingFactors(actor)->magneticImmunity);
}

// The array is ordered yaw, pitch, roll. Yaw turns the face direction, the other two turn the
// model: {90, 10, -5} gives RotateFaceDirection(90) and RotateModel(10, -5). The factors keep the
// full doubles, while the base narrows them to float for the library.
void ActorSolver::SetActorRotation(const double rotation[3], Actor* actor) {
  SolvingFactors* factors = GetSolvingFactors(actor);
  factors->yaw = rotation[0];
  factors->pitch = rotation[1];
  factors->roll = rotation[2];
  RotateFaceDirection(rotation[0], actor);
  RotateModel(rotation[1], rotation[2], actor);
}

// Returns the angles last set through SetActorRotation, in the same order; the library is not
// asked.
void ActorSolver::GetActorRotation(double out[3], Actor* actor) {
  const SolvingFactors* factors = GetSolvingFactors(actor);
  out[0] = factors->yaw;
  out[1] = factors->pitch;
  out[2] = factors->roll;
}

bool ActorSolver::IsCalibrated(Actor* actor) { return GetSolvingFactors(actor)->calibrated; }

void ActorSolver::SetCalibrated(Actor* actor) { GetSolvingFactors(actor)->calibrated = true; }

// kUndetermined is remembered and announced like any other mode but never sent to the library,
// which keeps the mode it had. Listeners are called even when the mode is the same as before.
void ActorSolver::SetSensorCombinationMode(int mode, Actor* actor) {
  GetSolvingFactors(actor)->combinationMode = static_cast<std::uint32_t>(mode);
  if (mode != CoreSolver::kUndetermined) ActorSolverBase::SetSensorCombinationMode(mode, actor);
  NotifyListeners(
      [&](ISolvingFactorsListener* l) { l->OnSensorCombinationModeChanged(mode, actor); });
}

// For a file actor the library's own mode counts. Other actors report the remembered one, which
// can be kUndetermined although the library was never told so.
int ActorSolver::GetSensorCombinationMode(Actor* actor) {
  if (actor->GetKind() == Actor::kFileActor)
    return ActorSolverBase::GetSensorCombinationMode(actor);
  return static_cast<int>(GetSolvingFactors(actor)->combinationMode);
}

void ActorSolver::EnableSmoothFilter(bool enable, Actor* actor) {
  ActorSolverBase::EnableSmoothFilter(enable, actor);
  NotifyListeners([&](ISolvingFactorsListener* l) { l->OnSmoothFilterEnabled(enable, actor); });
}

// Listeners receive only the actor, so the base call has to come first: they must fetch the new
// dimensions themselves.
void ActorSolver::SetBoneDimensions(const BoneDimensions* dimensions, Actor* actor) {
  ActorSolverBase::SetBoneDimensions(dimensions, actor);
  NotifyListeners([&](ISolvingFactorsListener* l) { l->OnBoneDimensionsChanged(actor); });
}

void ActorSolver::GetBoneDimensions(BoneDimensions* out, Actor* actor) {
  ActorSolverBase::GetBoneDimensions(out, actor);
}

// Writes the library's current dimensions back unchanged. The point is the listener call inside
// SetBoneDimensions: ActorsManager::AddActor ends with this, so that listeners learn the
// dimensions of a new actor.
void ActorSolver::RefreshBoneDimensions(Actor* actor) {
  BoneDimensions dimensions;
  ActorSolverBase::GetBoneDimensions(&dimensions, actor);
  SetBoneDimensions(&dimensions, actor);
}

void ActorSolver::SetKalmanParams(const KalmanParameters* params, Actor* actor) {
  ActorSolverBase::SetKalmanParams(params, actor);
  NotifyListeners([&](ISolvingFactorsListener* l) { l->OnKalmanParametersChanged(params, actor); });
}

// Fetches the whole parameter set to read one flag. An unknown kind gives false, the same answer
// as a flag that is off.
bool ActorSolver::GetKalmanFlag(int kind, Actor* actor) {
  KalmanParameters params;
  GetKalmanParams(&params, actor);
  switch (kind) {
    case kFeet:
      return params.constrain;
    case kHands:
      return params.constrainHands;
    case kHip:
      return params.constrainHip;
    default:
      return false;
  }
}

// The library takes the parameters only as a whole set, so the current ones are read first and one
// flag is changed; otherwise the other values would be lost.
void ActorSolver::SetKalmanFlag(int kind, bool value, Actor* actor) {
  KalmanParameters params;
  GetKalmanParams(&params, actor);
  switch (kind) {
    case kFeet:
      params.constrain = value;
      break;
    case kHands:
      params.constrainHands = value;
      break;
    case kHip:
      params.constrainHip = value;
      break;
    default:
      break;
  }
  ActorSolverBase::SetKalmanParams(&params, actor);
  // The pointer refers to a local variable: a listener that needs the parameters later must copy
  // them during the call.
  NotifyListeners(
      [&](ISolvingFactorsListener* l) { l->OnKalmanParametersChanged(&params, actor); });
  NotifyListeners([&](ISolvingFactorsListener* l) { l->OnKalmanFlagChanged(kind, value, actor); });
}

// Kept on the actor as well, because GetStiffnessPercent prefers that value to the library's.
void ActorSolver::SetStepConstraint(double value, Actor* actor) {
  actor->SetStepConstraint(static_cast<float>(value));
  ActorSolverBase::SetStepConstraint(value, actor);
}

void ActorSolver::GetStiffnessPercent(float* joint, float* step, float* stepConstraint,
                                      Actor* actor) {
  ActorSolverBase::GetStiffnessPercent(joint, step, stepConstraint, actor);
  // A positive constraint on the actor wins over the library's figure. If the library reports 0.3
  // and the actor holds 0.5, the caller gets 0.5; with 0 on the actor it gets 0.3.
  if (actor->GetStepConstraint() > 0.0f) *stepConstraint = actor->GetStepConstraint();
}

// The binding is recorded on the actor for whatever bone is given, but only prop bones are bound
// in the library from here.
bool ActorSolver::BindPropSensor(int bone, std::uint8_t sensorId, Actor* actor) {
  actor->GetSensorBinding()[bone] = sensorId;
  const std::vector<int>& props = actor->PropBones();
  if (std::find(props.begin(), props.end(), bone) != props.end()) {
    PropBindSensor(actor, bone, sensorId);
  }
  return true;
}

void ActorSolver::ClearSensorBinding(Actor* actor) {
  // A copy, because the loop erases from the actor's own binding; walking that one directly would
  // invalidate the iterator.
  const Actor::SensorBinding binding = actor->GetSensorBinding();
  const std::vector<int>& props = actor->PropBones();
  for (const auto& entry : binding) {
    actor->GetSensorBinding().erase(entry.first);
    if (std::find(props.begin(), props.end(), entry.first) != props.end()) {
      PropRemoveSensor(actor, entry.first);
    }
  }
  ResetBoneMapping(actor);
}

// Sensor id 0 means that nothing is bound to the bone. The bones that do have a sensor are
// collected in ascending order, and CoreSolver decides whether that set fits the mode.
bool ActorSolver::IsSensorCombinationMode(int mode, Actor* actor) {
  CoreSolver::Bones bones;
  for (int bone = 0; bone < kStandardBoneCount; ++bone) {
    if (GetSensorId(bone, actor) != 0) bones.push_back(bone);
  }
  return CoreSolver::IsSensorCombinationMode(bones, mode);
}

// Asks only whether the bones a mode needs have sensors; sensors on further bones do not matter. A
// mode with an empty bone list passes.
bool ActorSolver::HasSensorsForCombination(int mode, Actor* actor) {
  const auto hasAll = [&](int anyMode) {
    for (int bone : CoreSolver::GetCombinationBones(anyMode)) {
      if (GetSensorId(bone, actor) == 0) return false;
    }
    return true;
  };
  if (mode != CoreSolver::kUpperBody) return hasAll(mode);
  // For the upper body one complete arm is enough, together with bones 18 and 0. With the left
  // arm, 18 and 0 bound and the right arm bare, the answer is true.
  return (hasAll(CoreSolver::kLeftArm) || hasAll(CoreSolver::kRightArm)) &&
         GetSensorId(18, actor) != 0 && GetSensorId(0, actor) != 0;
}

// Starts from the current mode, and an undetermined one rules out every kind. Kind 0 needs one
// complete arm when coming from full body and is refused from lower body; kind 2 is open only from
// full or lower body. In the remaining cases the sensors of the current mode must be complete.
bool ActorSolver::CanSwitchCombinationMode(int kind, Actor* actor) {
  const int current = GetSensorCombinationMode(actor);
  if (current == CoreSolver::kUndetermined) return false;
  switch (kind) {
    case 0:
      if (current == CoreSolver::kFullBody) {
        return HasSensorsForCombination(CoreSolver::kLeftArm, actor) ||
               HasSensorsForCombination(CoreSolver::kRightArm, actor);
      }
      if (current == CoreSolver::kLowerBody) return false;
      return HasSensorsForCombination(current, actor);
    case 1:
      return HasSensorsForCombination(current, actor);
    case 2:
      if (current == CoreSolver::kFullBody || current == CoreSolver::kLowerBody) {
        return HasSensorsForCombination(current, actor);
      }
      return false;
    default:
      return false;
  }
}

void ActorSolver::CalculateFrames(int start, int end, Actor* actor) {
  PlayController* controller = controller_;
  // The player itself (a playing controller's is the raw player): the controller's state and its
  // listeners stay as they are.
  IPlayControllerBase* player = controller->GetPlayer();
  // Pausing the player alone leaves the controller's state at playing, and the check after the
  // calculation relies on that to know that playback has to go on.
  if (IsPlaying(controller->GetPlayState()) && player != nullptr) player->Pause();
  NotifyListeners([&](ISolvingFactorsListener* l) { l->OnFramesRecalculating(start, end, actor); });
  ActorSolverBase::CalculateFrames(start, end, actor);
  NotifyListeners([&](ISolvingFactorsListener* l) { l->OnFramesRecalculated(start, end, actor); });
  // Player and state are read again because listeners ran in between: a player swapped meanwhile
  // is the one started, and playback that was stopped meanwhile stays stopped.
  player = controller->GetPlayer();
  if (IsPlaying(controller->GetPlayState()) && player != nullptr) player->Play();
}

void ActorSolver::ZeroOutPosition(Actor* actor) {
  PlayController* controller = controller_;
  const bool fileActor = actor->GetKind() == Actor::kFileActor;
  // Two steps back and two forward re-solve the frame on show from the new origin.
  if (fileActor && controller->GetPlayState() == PlayController::kPaused) {
    // Only a paused file actor is stepped. Paused at frame 10, it goes back to 8, the origin is
    // reset, and two steps forward end at 10 again.
    controller->SetToPrev();
    controller->SetToPrev();
  }
  ActorSolverBase::ZeroOutPosition(actor);
  if (fileActor && controller->GetPlayState() == PlayController::kPaused) {
    controller->SetToNext();
    controller->SetToNext();
  }
}

// Called through the base class's trampoline, on whatever thread the library uses. The mutex is
// held while delegates run, so a slow delegate also holds up adding and removing.
void ActorSolver::OnCalibrationProgress(BaseActor* actor, double progress) {
  std::lock_guard<std::mutex> lock(listMutex_);
  for (ICalibrationDelegate* delegate : calibrationDelegates_) {
    delegate->OnCalibrationProgress(static_cast<Actor*>(actor), progress);
  }
}

// Listeners get the very pointer the library passed in; nothing is copied here. The rule against
// registering from inside the callback holds for this list too.
void ActorSolver::OnPropData(BaseActor* actor, const PropData* data) {
  std::lock_guard<std::mutex> lock(listMutex_);
  for (IPropDataListener* listener : propListeners_) {
    listener->OnPropData(static_cast<Actor*>(actor), data);
  }
}

}  // namespace solver
}  // namespace tlcore
