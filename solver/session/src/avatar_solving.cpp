// The solver's run of an avatar: its set-up, each parsed frame solved or passed on, contact
// states, integral state, position reset and smoothing.
#include "ck/session/avatar_solving.h"

#include <algorithm>

#include "ck/base/byte_io.h"
#include "ck/base/last_error.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/body_dimensions.h"
#include "ck/solving/kalman_params.h"
#include "integral_state_input.h"

namespace ck {
namespace {

// Bytes of the last input frame, counted in the record's first field.
constexpr std::uint32_t kInputBytes = kStateInputEnd - kStateQuaternionsOffset;

}  // namespace

// The solver is handed addresses, not copies: the body model, the scale table and the sensor
// binding belong to the avatar, and the mass table to this object. All of them must stay at the
// same address for as long as the solver runs.
AvatarSolving::AvatarSolving(Avatar& avatar, MultiAvatarManager& manager)
    : avatar_(avatar), manager_(manager), solver_(std::make_unique<Kalmansteps>()) {
  solver_->SetBodyModel(&avatar_.Calibration().GetBodyModel());
  solver_->SetSensorTables(&avatar_.Input().ScaleTable(), &avatar_.Input().Binding());
  solver_->Initialize();
  solver_->SetKalmanParams(defaultKalmanParams());
  solver_->SetSegmentMassTable(&massTable_);
  solver_->SetBodyDimensions(avatar_.Settings().Dimensions());
  // The context is the manager's address, which the query casts back to the same type. Passing any
  // other object here would still compile.
  solver_->Contacts().SetContactReplayQuery(&AvatarSolving::ContactsFromStoredFrames, &manager_);
  footLock_ = std::make_unique<FootLock>(solver_.get());
}

AvatarSolving::~AvatarSolving() = default;

// True in running mode 1 while both switches are zero. The pre-calculation pass raises the first
// and the priming of the solvers the second, so during either the answer is no.
bool AvatarSolving::ContactsFromStoredFrames(const void* context) {
  const auto& manager = *static_cast<const MultiAvatarManager*>(context);
  const ManagerSwitches& switches = manager.Switches();
  return manager.RunningMode() == 1 && switches.preCalculating.load() == 0 &&
         switches.silentReplay.load() == 0;
}

// The combination mode decides whether anything is solved. Full body and lower body go through the
// solver, which notifies by itself. Arm and upper body skip the solve, and their sensor values go
// straight to the outputs. Any other mode drops the frame.
void AvatarSolving::Run(int halfFrameId, const float (*quaternions)[4],
                        const float (*accelerations)[3], const float (*gyros)[3]) {
  switch (avatar_.Settings().CombinationMode()) {
    case kArmOnly:
    case kUpperBody:
      solver_->SetSensorFrame(quaternions, accelerations, gyros);
      avatar_.Outputs().OnCalculatedFrame(
          SensorOnlyFrame(halfFrameId, quaternions, accelerations, gyros));
      break;
    case kFullBody:
    case kLowerBody:
      solver_->SolveAndNotify(halfFrameId, quaternions, accelerations, gyros);
      break;
    default:
      break;
  }
}

// Returns the address of a member that the next call overwrites, so a caller must not count on the
// frame staying the same. It holds no sensor data itself and is usable only while the three input
// tables are.
CalculatedFrame* AvatarSolving::SensorOnlyFrame(int halfFrameId, const float (*quaternions)[4],
                                                const float (*accelerations)[3],
                                                const float (*gyros)[3]) {
  CalculatedFrame& frame = sensorOnlyFrame_;
  // Starts from an empty record, so that no field of the previous frame shows through in this one.
  frame = CalculatedFrame{};
  frame.frameIndex = halfFrameId;
  // The record only reads through these; they point at the parser's current-frame buffers.
  frame.quaternions = const_cast<float(*)[4]>(quaternions);
  frame.accelerations = const_cast<float(*)[3]>(accelerations);
  frame.angularRates = const_cast<float(*)[3]>(gyros);
  solver_->LinkLastSolve(&frame);
  return &frame;
}

// Remembers where the input lies, without copying it. The frame's tables must therefore stay valid
// until another frame is noted, the input is forgotten or a state is restored. Clearing the flag
// makes CaptureIntegralState read these tables instead of the saved state.
void AvatarSolving::NoteFrameInput(const CalculatedFrame& frame) {
  lastQuaternions_ = frame.quaternions;
  lastAccelerations_ = frame.accelerations;
  lastAngularRates_ = frame.angularRates;
  lastInputInSavedState_ = false;
}

// Needed before the memory behind the noted tables is freed. Afterwards CaptureIntegralState finds
// no input and leaves the input bytes of its record as they were.
void AvatarSolving::ForgetFrameInput() {
  lastQuaternions_ = nullptr;
  lastAccelerations_ = nullptr;
  lastAngularRates_ = nullptr;
  lastInputInSavedState_ = false;
}

// Compares addresses, not contents: a copy of one of these two frames does not count as owned.
bool AvatarSolving::OwnsFrame(const CalculatedFrame* frame) const {
  return frame == &solver_->Frame() || frame == &sensorOnlyFrame_;
}

// Writes the last input first, then the byte count, then the solver's own part. The input comes
// from the saved state or from the noted tables; with neither, its bytes in the record are
// untouched but the count is still written.
void AvatarSolving::CaptureIntegralState(IntegralState* record) {
  if (lastInputInSavedState_) {
    // The last input is the one the saved state brought: its bytes go out unchanged.
    if (record != &integralState_) {
      // Skipped when the record is the saved state itself: the bytes are already in place, and
      // std::copy must not be given a destination that starts inside its source.
      std::copy(integralState_.bytes + kStateQuaternionsOffset,
                integralState_.bytes + kStateInputEnd, record->bytes + kStateQuaternionsOffset);
    }
  } else if (lastQuaternions_ != nullptr && lastAccelerations_ != nullptr &&
             lastAngularRates_ != nullptr) {
    // Each table is read as one flat run from its first element, with four floats per bone for the
    // quaternions and three for each of the other two.
    storeStateFloats(*record, kStateQuaternionsOffset, &lastQuaternions_[0][0], 4 * kBoneCount);
    storeStateFloats(*record, kStateAccelerationsOffset, &lastAccelerations_[0][0], 3 * kBoneCount);
    storeStateFloats(*record, kStateAngularRatesOffset, &lastAngularRates_[0][0], 3 * kBoneCount);
  }
  storeU32(record->bytes, kInputBytes);
  solver_->GetIntegralState(record);
}

// Brings parser and solver back to the same saved moment, so that the next input continues from
// there in both.
void AvatarSolving::RestoreIntegralState(const IntegralState* record) {
  // The avatar's own copy may be passed in as well, and then there is nothing to copy.
  if (record != &integralState_) integralState_ = *record;
  // The last input now lives in the avatar's own copy, which outlives the caller's record.
  lastQuaternions_ = nullptr;
  lastAccelerations_ = nullptr;
  lastAngularRates_ = nullptr;
  // From here until a new frame is noted or the input forgotten, a capture copies the input bytes
  // out of the saved state.
  lastInputInSavedState_ = true;
  float quats[kBoneCount][4];
  float acc[kBoneCount][3];
  float gyro[kBoneCount][3];
  loadStateFloats(integralState_, kStateQuaternionsOffset, &quats[0][0], 4 * kBoneCount);
  loadStateFloats(integralState_, kStateAccelerationsOffset, &acc[0][0], 3 * kBoneCount);
  loadStateFloats(integralState_, kStateAngularRatesOffset, &gyro[0][0], 3 * kBoneCount);
  avatar_.Input().RestoreParserState(quats, acc, gyro);
  solver_->SetIntegralState(&integralState_);
}

// The road is held across both reads, so that the root position and the state record belong to the
// same frame. The root is the first three doubles of the state vector, narrowed to floats.
void AvatarSolving::CaptureSolverSnapshot(Eigen::Vector3f* rootPosition, IntegralState* state) {
  const RoadHold frames(manager_);
  const double* root = solver_->Snapshot().Current().data();
  *rootPosition = Eigen::Vector3f{static_cast<float>(root[0]), static_cast<float>(root[1]),
                                  static_cast<float>(root[2])};
  CaptureIntegralState(state);
}

int AvatarSolving::GetPrevFrameContactState(int bone) const {
  return solver_->Contacts().PrevFrameContactState(bone);
}

int AvatarSolving::SetNextFrameContactState(int bone, int state) {
  return solver_->Contacts().SetNextFrameContactState(bone, state) ? 0 : kErrIncorrectBoneIndex;
}

void AvatarSolving::ZeroOutSolverPosition(const Eigen::Vector3f& offset) {
  solver_->ZeroOutPosition(offset);
}

// The array must hold kStateSize doubles. The map reads them in place and has no length to check
// against.
void AvatarSolving::SetSolverStateVector(const double values[]) {
  solver_->UpdateXt(Eigen::Map<const Eigen::VectorXd>(values, kStateSize));
}

// Switches the solver's filter and the smoothing of the BVH output together, so that the two do
// not disagree.
void AvatarSolving::EnableSmoothing(int on) {
  solver_->GetSmoothingFilter()->SetEnabled(on);
  avatar_.Outputs().EnableBvhSmoothing(on != 0);
}

void AvatarSolving::ResetSmoothing() { solver_->GetSmoothingFilter()->Reset(); }

int AvatarSolving::IsSmoothingEnabled() { return solver_->GetSmoothingFilter()->Enabled(); }

void AvatarSolving::SetSmoothWindows(const SmoothingFilter::Windows& windows) {
  solver_->GetSmoothingFilter()->SetWindows(windows);
}

SmoothingFilter::Windows AvatarSolving::GetSmoothWindows() {
  return solver_->GetSmoothingFilter()->GetWindows();
}

void AvatarSolving::EnableClimbContact(int on) { solver_->Contacts().EnableClimbContact(on); }

void AvatarSolving::ResetClimbContact() { solver_->Contacts().ResetClimbContact(); }

void AvatarSolving::ClearIntegralState() { solver_->ClearIntegralState(); }

// The solver's position is not reset alone: climbing contact, BVH origin and foot lock are reset
// with it, so that none of them still refers to the place before.
void AvatarSolving::ZeroOutPosition() {
  solver_->Contacts().ResetClimbContact();
  ZeroOutSolverPosition(Eigen::Vector3f{0, 0, 0});
  avatar_.Outputs().ZeroBvhOrigin();
  ResetFootLock();
}

void AvatarSolving::SetBodyDimensions(const BodyDimensions& dims) {
  solver_->SetBodyDimensions(dims);
}

void AvatarSolving::SetPartLengths(const PartLengths& lengths) { solver_->SetPartLengths(lengths); }

void AvatarSolving::SetKalmanParams(const KalmanParams& params) {
  solver_->SetKalmanParams(params);
}

void AvatarSolving::SetFrequency(int hz) { solver_->SetFrequency(hz); }

void AvatarSolving::SetMagneticImmuneLevel(int level) { solver_->SetMagneticImmuneLevel(level); }

void AvatarSolving::SetStepConstraint(float level) { solver_->Contacts().SetStepConstraint(level); }

void AvatarSolving::SetPDamping(float value) { solver_->SetPDamping(value); }

void AvatarSolving::SetSpineFactors(float factorA, float factorB) {
  solver_->SetSpineFactors(factorA, factorB);
}

void AvatarSolving::ApplyCalibration() { solver_->ApplyCalibration(); }

// Entries is walked by reference: the defaults land in the solver's own table, not in a copy.
void AvatarSolving::ClearContactOverrides() {
  for (ContactOverride& entry : solver_->Contacts().Overrides().entries) entry = ContactOverride{};
}

void AvatarSolving::RestoreFrameState(const CalculatedFrame* frame) {
  solver_->RestoreFrameState(frame);
}

void AvatarSolving::SolveStoredFrame(StoredFrame* stored, const CalculatedFrame& input) {
  solver_->SolveStoredFrame(stored, input);
}

void AvatarSolving::ApplyContactEdits(const CalculatedFrame* frame) {
  solver_->ApplyContactEdits(frame);
}

void AvatarSolving::SetResolvingContacts(bool on) { solver_->Contacts().SetResolving(on); }

// Unlike Run, this does not look at the combination mode; the caller has to know that the frame is
// to be solved.
void AvatarSolving::SolveAndNotify(int frameIndex, const float (*quaternions)[4],
                                   const float (*accelerations)[3], const float (*gyros)[3]) {
  solver_->SolveAndNotify(frameIndex, quaternions, accelerations, gyros);
}

// No null check is made here: PlaceFeetFromStoredFrame refuses frames without a state before it
// calls.
void AvatarSolving::PlaceFeetFromState(const double* state) { solver_->PlaceFeetFromState(state); }

}  // namespace ck
