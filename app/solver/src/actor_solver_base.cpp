/*
 * Turns calls made for an actor into calls of the Ck library, and the library's callbacks back
 * into calls for an actor. An actor is translated to its avatar index for each library call, and
 * records or codes that differ between the two sides go through the conversion helpers in
 * internal. Callbacks enter through static trampolines, which look the actor up in the actors
 * manager and then call the OnCalibrationProgress or OnPropData hook; without a manager or a
 * matching actor they are dropped. Getters that fill a record leave it untouched when the library
 * has nothing to give, so callers should initialise it first.
 */
#include "tlcore/solver/actor_solver_base.h"

#include <QDebug>

#include "CkLib.h"
#include "library_codes.h"
#include "library_records.h"

namespace tlcore {
namespace solver {
namespace {
// No range check: -1 would turn into a huge unsigned number, so callers must pass 0 or more.
unsigned BoneOf(int bone) { return static_cast<unsigned>(bone); }

// The library's text is read in the local 8-bit encoding, and noquote prints it without quotation
// marks or escapes.
void LogLastError() { qDebug().noquote() << QString::fromLocal8Bit(CkGetLastErrorMessage()); }

}  // namespace

// The object registers its own address, which the library hands back as the first argument of each
// trampoline. The object therefore has to stay at this address for as long as the registrations
// last.
ActorSolverBase::ActorSolverBase() {
  CkRegisterCalibrationProgressHandle(this, &ActorSolverBase::CalibrationProgressTrampoline);
  CkRegisterPropDataCallbackHandle(this, &ActorSolverBase::PropDataTrampoline);
}

// The registrations stay: the library ends them when it is released, and no call may follow that.
ActorSolverBase::~ActorSolverBase() = default;

void ActorSolverBase::PushData(const std::uint8_t* frame, int length, const BaseActor* actor) {
  // The avatar index is looked up after the lock is taken: removing an actor lowers the index of
  // those behind it, so an index read earlier could point at another avatar by the time of the
  // push.
  std::lock_guard<std::mutex> lock(solverMutex_);
  CkPushDataForAvatar(internal::AvatarIndexOf(actor), frame, length);
}

void ActorSolverBase::BindSensor(int bone, std::uint8_t sensorId, const BaseActor* actor) {
  CkBindSensor(internal::AvatarIndexOf(actor), BoneOf(bone), sensorId);
}

void ActorSolverBase::RemoveSensor(int bone, const BaseActor* actor) {
  CkRemoveSensor(internal::AvatarIndexOf(actor), BoneOf(bone));
}

void ActorSolverBase::ResetBoneMapping(const BaseActor* actor) {
  CkResetBoneMapping(internal::AvatarIndexOf(actor));
}

// The callers in ActorSolver take 0 as "no sensor on this bone".
int ActorSolverBase::GetSensorId(int bone, const BaseActor* actor) {
  return CkGetSensorId(internal::AvatarIndexOf(actor), BoneOf(bone));
}

int ActorSolverBase::GetBoneIndexBySensorId(std::uint8_t sensorId, const BaseActor* actor) {
  return CkGetBoneIndexBySensorId(internal::AvatarIndexOf(actor), sensorId);
}

// Prop bones start at 160 on the application's side and at 0 in the library, so bone 162 is passed
// as prop 2. Only an answer of 1 counts as success.
bool ActorSolverBase::PropBindSensor(const BaseActor* actor, int bone, std::uint8_t sensorId) {
  return CkPropBindSensor(internal::AvatarIndexOf(actor), bone - 160, sensorId) == 1;
}

// Shifts the bone by 160 just as PropBindSensor does; the two must stay in step, or a sensor would
// be taken off a different prop.
bool ActorSolverBase::PropRemoveSensor(const BaseActor* actor, int bone) {
  return CkPropRemoveSensor(internal::AvatarIndexOf(actor), bone - 160) == 1;
}

// The library answers with a type code, which the helper turns into the range that
// SetSensorAcceleratorType accepts.
int ActorSolverBase::GetSensorAcceleratorType(int bone, const BaseActor* actor) {
  return internal::AcceleratorRangeOfType(
      CkGetSensorAcceleratorType(internal::AvatarIndexOf(actor), BoneOf(bone)));
}

void ActorSolverBase::SetSensorAcceleratorType(int bone, int rangeG, const BaseActor* actor) {
  const int type = internal::AcceleratorTypeOfRange(rangeG);
  // A negative type means that the range has no counterpart in the library; the sensor then keeps
  // its setting.
  if (type < 0) return;
  CkSetSensorAcceleratorType(internal::AvatarIndexOf(actor), BoneOf(bone),
                             static_cast<unsigned>(type));
}

// Application and library number the modes differently, so each direction needs its own
// conversion. A mode value must not be passed between the two sides unconverted.
int ActorSolverBase::GetSensorCombinationMode(const BaseActor* actor) {
  return internal::ApplicationCombinationMode(
      CkGetSensorCombinationMode(internal::AvatarIndexOf(actor)));
}

void ActorSolverBase::SetSensorCombinationMode(int mode, const BaseActor* actor) {
  const int libraryMode = internal::LibraryCombinationMode(mode);
  // A mode without a library counterpart is negative and ends the test before the library is
  // called. For this call 0 means failure, whereas the record getters further down take 0 as
  // success.
  if (libraryMode < 0 ||
      CkSetSensorCombinationMode(internal::AvatarIndexOf(actor), libraryMode) == 0) {
    LogLastError();
  }
}

void ActorSolverBase::CalibrateAvatar(int pose, const BaseActor* actor) {
  // The library is given poses 0 to 3 only; for anything else no calibration starts and the caller
  // is not told.
  if (pose < 0 || pose > 3) return;
  CkCalibrateAvatar(internal::AvatarIndexOf(actor), pose);
}

void ActorSolverBase::ResetCalibrationSteps(const BaseActor* actor) {
  CkResetCalibrationSteps(internal::AvatarIndexOf(actor));
}

// The name with leading colons is the library's record, the plain one the application's. The
// library fills a local record, which is copied over only on success.
void ActorSolverBase::GetCalibrationData(const BaseActor* actor, CalibrationData* out) {
  ::CalibrationData library{};
  // Success is 0 here. A null out is accepted, but the library is still called.
  if (CkGetCalibrationData(internal::AvatarIndexOf(actor), &library) == 0 && out != nullptr) {
    internal::CopyCalibration(library, *out);
  }
}

void ActorSolverBase::SetCalibrationData(const BaseActor* actor, const CalibrationData* data) {
  if (data == nullptr) return;
  ::CalibrationData library{};
  // The target starts zeroed, so a field the copy does not fill reaches the library as 0 and not
  // as leftover memory.
  internal::CopyCalibration(*data, library);
  CkSetCalibrationData(internal::AvatarIndexOf(actor), &library);
}

// Works as GetCalibrationData does: on failure the caller's dimensions stay as they were.
void ActorSolverBase::GetBoneDimensions(BoneDimensions* out, const BaseActor* actor) {
  ::BodyDimensions library{};
  if (CkGetBoneDimensions(internal::AvatarIndexOf(actor), &library) == 0 && out != nullptr) {
    internal::CopyDimensions(library, *out);
  }
}

// Null is ignored and the library keeps its dimensions. ActorSolver's version calls this one and
// then informs the listeners.
void ActorSolverBase::SetBoneDimensions(const BoneDimensions* dimensions, const BaseActor* actor) {
  if (dimensions == nullptr) return;
  ::BodyDimensions library{};
  internal::CopyDimensions(*dimensions, library);
  CkSetBoneDimensions(internal::AvatarIndexOf(actor), &library);
}

// The library returns a pointer to its own parameters, or null. They are converted into the
// caller's record at once, so no caller holds on to library memory.
void ActorSolverBase::GetKalmanParams(KalmanParameters* out, const BaseActor* actor) {
  const KalmanParams* library = CkGetKalmanParams(internal::AvatarIndexOf(actor));
  if (library != nullptr && out != nullptr) internal::Widen(*library, *out);
}

// Replaces the whole set. To change a single value, read the current set first, as
// ActorSolver::SetKalmanFlag does.
void ActorSolverBase::SetKalmanParams(const KalmanParameters* params, const BaseActor* actor) {
  if (params == nullptr) return;
  KalmanParams library{};
  internal::Narrow(*params, library);
  CkSetKalmanParams(internal::AvatarIndexOf(actor), &library);
}

void ActorSolverBase::GetSmoothFactor(SmoothFactor* out, const BaseActor* actor) {
  SmoothFactors library{};
  // Here too 0 is success, and the record goes through the helper because the two types are
  // separate.
  if (CkGetSmoothFactor(internal::AvatarIndexOf(actor), &library) == 0 && out != nullptr) {
    internal::Reorder(library, *out);
  }
}

void ActorSolverBase::SetSmoothFactor(const SmoothFactor* factor, const BaseActor* actor) {
  if (factor == nullptr) return;
  SmoothFactors library{};
  internal::Reorder(*factor, library);
  CkSetSmoothFactor(internal::AvatarIndexOf(actor), &library);
}

void ActorSolverBase::EnableSmoothFilter(bool enable, const BaseActor* actor) {
  CkEnableSmoothFilter(internal::AvatarIndexOf(actor), enable ? 1 : 0);
}

bool ActorSolverBase::IsSmoothFilterEnabled(const BaseActor* actor) {
  return CkIsSmoothFilterEnabled(internal::AvatarIndexOf(actor)) != 0;
}

void ActorSolverBase::EnableClimbContact(bool enable, const BaseActor* actor) {
  CkEnableClimbContact(internal::AvatarIndexOf(actor), enable ? 1 : 0);
}

void ActorSolverBase::EnableMagneticImmune(int level, const BaseActor* actor) {
  // Levels 0, 1 and 2 reach the library; any other leaves its setting alone.
  if (level < 0 || level > 2) return;
  CkEnableMagneticImmune(internal::AvatarIndexOf(actor), level);
}

// The library works in float, so the value loses precision on the way: 0.1 arrives as about
// 0.100000001. The same goes for the step stiffness, the step constraint and the rotation angles.
void ActorSolverBase::SetJointStiffness(double stiffness, const BaseActor* actor) {
  CkSetJointStiffness(internal::AvatarIndexOf(actor), static_cast<float>(stiffness));
}

void ActorSolverBase::SetStepStiffness(double stiffness, const BaseActor* actor) {
  CkSetStepStiffness(internal::AvatarIndexOf(actor), static_cast<float>(stiffness));
}

void ActorSolverBase::SetStepConstraint(double constraint, const BaseActor* actor) {
  CkSetStepConstraint(internal::AvatarIndexOf(actor), static_cast<float>(constraint));
}

// The three pointers go straight to the library, and its return value is passed on uninterpreted.
int ActorSolverBase::GetStiffnessPercent(float* joint, float* step, float* stepConstraint,
                                         const BaseActor* actor) {
  return CkGetStiffnessPercent(internal::AvatarIndexOf(actor), joint, step, stepConstraint);
}

void ActorSolverBase::SetGroundHeight(float height, const BaseActor* actor) {
  CkSetGroundHeight(internal::AvatarIndexOf(actor), height);
}

float ActorSolverBase::GetGroundHeight(const BaseActor* actor) {
  return CkGetGroundHeight(internal::AvatarIndexOf(actor));
}

void ActorSolverBase::SetDataAcquisitionFrequency(int hz, const BaseActor* actor) {
  CkSetDataAcquisitionFrequency(internal::AvatarIndexOf(actor), hz);
}

int ActorSolverBase::GetDataAcquisitionFrequency(const BaseActor* actor) {
  return CkGetDataAcquisitionFrequency(internal::AvatarIndexOf(actor));
}

// The array must have room for 255 floats, whatever the count turns out to be, because everything
// behind the reported rates is cleared.
int ActorSolverBase::GetSensorReceivingStatus(float* rates, const BaseActor* actor) {
  constexpr int kRates = 255;
  const int count = CkGetSensorReceivingStatus(internal::AvatarIndexOf(actor), rates);
  // Brings the count into 0 to 255 for the loop. A count of 12 clears entries 12 to 254, a
  // negative count clears them all, and 300 clears none. The caller still gets the count as the
  // library gave it, negative values included.
  const int firstUnset = count < 0 ? 0 : (count > kRates ? kRates : count);
  for (int i = firstUnset; i < kRates; ++i) rates[i] = 0.0f;
  return count;
}

void ActorSolverBase::RotateFaceDirection(double angle, const BaseActor* actor) {
  CkRotateFaceDirection(internal::AvatarIndexOf(actor), static_cast<float>(angle));
}

void ActorSolverBase::RotateModel(double pitch, double roll, const BaseActor* actor) {
  CkRotateModel(internal::AvatarIndexOf(actor), static_cast<float>(pitch),
                static_cast<float>(roll));
}

void ActorSolverBase::ZeroOutPosition(const BaseActor* actor) {
  CkZeroOutPosition(internal::AvatarIndexOf(actor));
}

void ActorSolverBase::CalculateFrames(int start, int end, const BaseActor* actor) {
  CkCalculateFrames(internal::AvatarIndexOf(actor), start, end);
}

BaseActor* ActorSolverBase::ActorOfCallback(int avatar) const {
  // Loaded once, so the null test and the call use the same manager even if another thread sets a
  // new one in between.
  const ActorsManagerBase* manager = actorsManager_.load();
  return manager != nullptr ? manager->FindActorByAvatarIndex(avatar) : nullptr;
}

// Static, because the library calls a plain function and knows the object only as self. The
// unnamed third argument is not used.
void ActorSolverBase::CalibrationProgressTrampoline(void* self, int avatar, int, float progress) {
  auto* solver = static_cast<ActorSolverBase*>(self);
  if (BaseActor* actor = solver->ActorOfCallback(avatar)) {
    solver->OnCalibrationProgress(actor, static_cast<double>(progress));
  }
}

void ActorSolverBase::PropDataTrampoline(void* self, int avatar, const PropData* data) {
  auto* solver = static_cast<ActorSolverBase*>(self);
  // An avatar number that is no longer in the list yields no actor, and the data is dropped.
  if (BaseActor* actor = solver->ActorOfCallback(avatar)) solver->OnPropData(actor, data);
}

}  // namespace solver
}  // namespace tlcore
