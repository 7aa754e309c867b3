// Exports of the solver: frequency and parameter record, stiffness levels, smoothing, the
// accumulated state, position reset and the live contact states.
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "ck/solving/kalman_params.h"
#include "ck/solving/plausible_records.h"

using namespace ck;

// Checks what a caller hands to the solver and forwards it to two parts of the avatar: Settings()
// for the frequency, the parameter record and the levels, and Solving() for smoothing, accumulated
// state and contacts. The exports work under an ExportHold; CkPosTrackCalibrate takes none itself
// and leaves that to CkZeroOutAllAvatar. Arguments are tested before anything is written, so a
// refused value leaves the solver as it was. Failure is returned as -1, as the error code, or as 0
// or null, depending on the export, so look at each one before relying on its result.
static_assert(sizeof(SmoothFactors) == 24, "SmoothFactors is six int32");

namespace {

constexpr int kRawFileMode = 1;
constexpr auto kPositionTrackSettle = std::chrono::milliseconds(100);

// A level of the stiffness and constraint setters; NaN is outside too.
bool isLevel(float value) { return value >= 0.0f && value <= 1.0f; }

// Runs the check on a valid avatar; error 29 when the level is outside 0..1.
Avatar* avatarWithLevel(int avatar, float level) {
  // The avatar is looked up first, so its error is the one recorded when the level is wrong too.
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return nullptr;
  if (!isLevel(level)) {
    setLastError(kErrOutOfRange);
    return nullptr;
  }
  return a;
}

// The record's frequency first (it reaches every frequency-dependent part of the avatar), then
// the whole record. A record that a raw recording could not carry (a frequency outside
// 1..1000 Hz, a number that is not finite or absurdly large) is refused and changes nothing.
int applyParams(Avatar* a, const KalmanParams& params) {
  // setLastError also returns the code it records, so the exports can pass this result straight
  // on.
  if (!plausibleKalmanParams(params)) return setLastError(kErrNotPositive);
  a->Settings().SetSolverParams(params);
  return 0;
}

// The smoothing filter is switched and read only while a recording is processed; error 30 in
// real-time mode.
bool notRawFileMode() {
  // Without a manager this returns false although error 1 is set. The callers go on to
  // requireAvatar, which fails on the same null manager, so they still stop.
  MultiAvatarManager* manager = requireManager();
  if (manager != nullptr && manager->RunningMode() != kRawFileMode) {
    setLastError(kErrRunningMode);
    return true;
  }
  return false;
}

// A value that is no finite number, refused with error 22 before anything changes.
bool refusedAsNotFinite(double value) {
  // Refuses NaN and both infinities. A float argument widens to double without changing its value.
  if (std::isfinite(value)) return false;
  setLastError(kErrUnknownType);
  return true;
}

}  // namespace

extern "C" {

// Frequency and parameter record

CKLIB_API void CkSetDataAcquisitionFrequency(int avatar, int hz) {
  atBoundary([&] {
    const ExportHold hold;
    // An avatar that is not null also proves that g_manager is set, so the running mode is read
    // below without another test.
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return;
    // The reader of raw recordings takes 1..1000 Hz: a rate it would refuse is never set.
    if (hz <= 0 || hz > kMaxDataFrequency) {
      setLastError(kErrNotPositive);
      return;
    }
    // A recording being processed plays at the frequency too.
    if (g_manager->RunningMode() == 1) g_manager->Playback().SetFrequency(hz);
    // Playback() belongs to the manager, Settings() to one avatar. In mode 1, setting avatar 0 to
    // 60 and then avatar 1 to 100 sends both rates to the same playback, 100 last.
    a->Settings().SetFrequency(hz);
  });
}

// CkSetDataAcquisitionFrequency takes nothing below 1, so a result of 0 points to a failed lookup.
CKLIB_API int CkGetDataAcquisitionFrequency(int avatar) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    return a == nullptr ? 0 : a->Settings().DataAcquisitionFrequency();
  });
}

CKLIB_API int CkSetKalmanParams(int avatar, const KalmanParams* params) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (params == nullptr) return setLastError(kErrInvalidPointer);
    // A copy first: the caller may hand the solver's own record back.
    const KalmanParams copy = *params;
    return applyParams(a, copy);
  });
}

CKLIB_API const KalmanParams* CkGetKalmanParams(int avatar) {
  return atBoundary<const KalmanParams*>(nullptr, [&]() -> const KalmanParams* {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return nullptr;
    // The calling thread's own copy: the solver changes its live record with every frame, on the
    // thread that makes the frame.
    thread_local std::map<int, KalmanParams> copies;
    // One copy per thread and avatar number. A std::map does not move its elements on insertion,
    // so the pointer stays valid until the calling thread ends, but the next call for the same
    // avatar on that thread overwrites what it points to.
    KalmanParams& copy = copies[avatar];
    copy = *a->Settings().SolverParams();
    return &copy;
  });
}

CKLIB_API int CkResetKalmanParams(int avatar) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    // The defaults replace the whole record, including c, KBodyX and tol1, from which
    // CkGetStiffnessPercent reads the three levels. Levels set earlier have to be set again after
    // a reset.
    return applyParams(a, defaultKalmanParams());
  });
}

CKLIB_API int CkSetJointStiffness(int avatar, float stiffness) {
  return atBoundary<int>(-1, [&]() -> int {
    const ExportHold hold;
    Avatar* a = avatarWithLevel(avatar, stiffness);
    if (a == nullptr) return -1;
    a->Settings().SetJointStiffness(stiffness);
    return 0;
  });
}

CKLIB_API int CkSetStepStiffness(int avatar, float stiffness) {
  return atBoundary<int>(-1, [&]() -> int {
    const ExportHold hold;
    Avatar* a = avatarWithLevel(avatar, stiffness);
    if (a == nullptr) return -1;
    a->Settings().SetStepStiffness(stiffness);
    return 0;
  });
}

CKLIB_API int CkSetStepConstraint(int avatar, float level) {
  return atBoundary<int>(-1, [&]() -> int {
    const ExportHold hold;
    Avatar* a = avatarWithLevel(avatar, level);
    if (a == nullptr) return -1;
    a->Settings().SetStepConstraint(level);
    return 0;
  });
}

// Gives back levels on the 0..1 scale of the setters, not 0..100. Each output pointer may be null
// when the caller does not want that level.
CKLIB_API int CkGetStiffnessPercent(int avatar, float* joint, float* step, float* constraint) {
  return atBoundary<int>(-1, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return -1;
    // The live record is read without a copy, because the pointer is not used after the hold ends.
    const KalmanParams* p = a->Settings().SolverParams();
    // Solves c = 1 + joint / 2 for the level: c = 1 gives 0, c = 1.25 gives 0.5 and c = 1.5 gives
    // 1.
    if (joint != nullptr) *joint = (p->c - 1.0f) * 2.0f;
    // The step level is the one stored without scaling.
    if (step != nullptr) *step = p->KBodyX;
    // tol1 falls from -0.02 at level 0 to -0.06 at level 1. For tol1 = -0.04 the quotient is -0.02
    // / -0.04 = 0.5. The literals make this a double calculation, narrowed only at the end.
    if (constraint != nullptr) {
      *constraint = static_cast<float>((p->tol1 + 0.02) / -(0.06 - 0.02));
    }
    return 0;
  });
}

CKLIB_API void CkSetPDamping(int avatar, float value) {
  atBoundary([&] {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    // The avatar is tested first, so the error of a bad index is not replaced by error 22.
    if (a != nullptr && !refusedAsNotFinite(value)) a->Settings().SetPDamping(value);
  });
}

// Reads the value from the solver itself, although the setter goes through Settings(). A failed
// lookup also returns 0, so the last error has to be checked to tell the two apart.
CKLIB_API float CkGetPDamping(int avatar) {
  return atBoundary<float>(0.0f, [&]() -> float {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    return a == nullptr ? 0.0f : static_cast<float>(a->Solving().Solver().PDamping());
  });
}

CKLIB_API void CkSetSpineSmoothFactors(int avatar, float factorA, float factorB) {
  atBoundary([&] {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return;
    // Both factors are tested before the call, so one bad factor leaves both as they were.
    if (!isLevel(factorA) || !isLevel(factorB)) {
      setLastError(kErrOutOfRange);
      return;
    }
    a->Settings().SetSpineFactors(factorA, factorB);
  });
}

CKLIB_API void CkSetGroundHeight(int avatar, float height) {
  atBoundary([&] {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return;
    // The height is part of the parameter record that raw recordings carry.
    if (!plausibleNumber(height)) {
      setLastError(kErrUnknownType);
      return;
    }
    a->Settings().SetGroundHeight(height);
  });
}

// 0 is an ordinary height as well as the failure result; only the last error separates them.
CKLIB_API float CkGetGroundHeight(int avatar) {
  return atBoundary<float>(0.0f, [&]() -> float {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    return a == nullptr ? 0.0f : a->Settings().GroundHeight();
  });
}

CKLIB_API void CkEnableClimbContact(int avatar, int flag) {
  atBoundary([&] {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a != nullptr) a->Solving().EnableClimbContact(flag);
  });
}

CKLIB_API void CkResetClimbContact(int avatar) {
  atBoundary([&] {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a != nullptr) a->Solving().ResetClimbContact();
  });
}

// Smoothing filter

CKLIB_API int CkSetSmoothFactor(int avatar, const SmoothFactors* factors) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (factors == nullptr) return setLastError(kErrInvalidPointer);
    // Copied field by field, so the layout of Windows may differ from the public struct, whose
    // size is fixed at 24 bytes. The windows can be set in any running mode; only switching the
    // filter and asking whether it is on need mode 1.
    SmoothingFilter::Windows w;
    w.rootPosition = factors->rootPosition;
    w.feetPosition = factors->feetPosition;
    w.otherPosition = factors->otherPosition;
    w.rootRotation = factors->rootRotation;
    w.feetRotation = factors->feetRotation;
    w.otherRotation = factors->otherRotation;
    a->Solving().SetSmoothWindows(w);
    return 0;
  });
}

CKLIB_API int CkGetSmoothFactor(int avatar, SmoothFactors* out) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    // The pointer is tested before the avatar, and with a different error code than in
    // CkSetSmoothFactor. A null pointer is therefore reported even when the avatar is wrong too.
    if (out == nullptr) return setLastError(kErrNullParameter);
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    const SmoothingFilter::Windows w = a->Solving().GetSmoothWindows();
    out->otherPosition = w.otherPosition;
    out->otherRotation = w.otherRotation;
    out->rootPosition = w.rootPosition;
    out->feetPosition = w.feetPosition;
    out->rootRotation = w.rootRotation;
    out->feetRotation = w.feetRotation;
    return 0;
  });
}

CKLIB_API int CkEnableSmoothFilter(int avatar, int flag) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    // The mode is tested before the avatar, so in real-time mode a bad index still reports the
    // running mode. The code returned is the one notRawFileMode has recorded.
    if (notRawFileMode()) return kErrRunningMode;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    a->Solving().EnableSmoothing(flag);
    return 0;
  });
}

CKLIB_API int CkIsSmoothFilterEnabled(int avatar) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    if (notRawFileMode()) return 0;
    Avatar* a = requireAvatar(avatar);
    // Any nonzero switch value is reduced to 1. A result of 0 can mean off, a wrong mode or a bad
    // avatar.
    return a == nullptr ? 0 : (a->Solving().IsSmoothingEnabled() != 0 ? 1 : 0);
  });
}

// Accumulated state

CKLIB_API int CkClearIntegralState(int avatar) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    a->Solving().ClearIntegralState();
    return 0;
  });
}

CKLIB_API int CkSetNextFrameIntegralState(int avatar, const IntegralState* state) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (state == nullptr) return setLastError(kErrInvalidPointer);
    // The state is judged as a whole before the solver receives it, so one implausible number
    // leaves the accumulated state untouched.
    if (!plausibleIntegralState(*state)) return setLastError(kErrUnknownType);
    a->Solving().RestoreIntegralState(state);
    return 0;
  });
}

CKLIB_API int CkGetPrevFrameIntegralState(int avatar) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    return requireAvatar(avatar) == nullptr ? lastErrorCode() : 0;
  });
}

CKLIB_API int CkSetCurIntegralStateVersion(int avatar, int version) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    a->Solving().SetIntegralStateVersion(version);
    return 0;
  });
}

CKLIB_API int CkGetCurIntegralStateVersion(int avatar) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    return a == nullptr ? 0 : a->Solving().IntegralStateVersion();
  });
}

// The bound in the parameter is not enforced, since C++ treats it as a plain pointer. The code
// reads kStateSize floats, and the caller must supply that many.
CKLIB_API void CkUpdateXt(int avatar, const float xt[126]) {
  atBoundary([&] {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return;
    if (xt == nullptr) {
      setLastError(kErrInvalidPointer);
      return;
    }
    // Every value is tested before any is passed on, so the state vector is never replaced in
    // part.
    if (!plausibleNumbers(xt, kStateSize)) {
      setLastError(kErrUnknownType);
      return;
    }
    // The solver's state is set in double, so the floats are widened into a local array first.
    double values[kStateSize];
    for (int i = 0; i < kStateSize; ++i) values[i] = xt[i];
    a->Solving().SetSolverStateVector(values);
  });
}

CKLIB_API int CkGetBoneDisplacementError(int avatar, unsigned segment, float out[3]) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    // segment is unsigned, so a caller's -1 arrives as a huge number and fails this same
    // comparison; no separate test for negatives is needed.
    if (segment >= static_cast<unsigned>(kSegmentCount)) return setLastError(kErrBoneIndex);
    if (out == nullptr) return setLastError(kErrInvalidPointer);
    const Eigen::Vector3f error = a->Solving().GetDisplacementError(static_cast<int>(segment));
    out[0] = error.x();
    out[1] = error.y();
    out[2] = error.z();
    return 0;
  });
}

CKLIB_API int CkZeroOutPosition(int avatar) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return lastErrorCode();
    // The manager looks up the avatar itself here. Any nonzero result is turned into the avatar
    // index error.
    return manager->ZeroOutPosition(avatar) == 0 ? 0 : setLastError(kErrAvatarIndex);
  });
}

CKLIB_API void CkZeroOutAllAvatar(void) {
  atBoundary([&] {
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return;
    // One hold covers the whole loop, so the avatars are reset together. The results are ignored
    // because each index lies below AvatarCount().
    for (int i = 0; i < manager->AvatarCount(); ++i) manager->ZeroOutPosition(i);
  });
}

CKLIB_API void CkPosTrackCalibrate(void) {
  atBoundary<LastError::kKept>([&] {
    CkZeroOutAllAvatar();
    // CkZeroOutAllAvatar has released its hold by now, so the 100 ms wait blocks the calling
    // thread without keeping the hold from others.
    std::this_thread::sleep_for(kPositionTrackSettle);
  });
}

// Live contact states

CKLIB_API void CkSetNextFrameContactState(int avatar, int contactBone, int state) {
  atBoundary([&] {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    // The bone number is not tested here. Solving() judges it, and since this export returns
    // nothing, its result goes to reported().
    if (a != nullptr) reported(a->Solving().SetNextFrameContactState(contactBone, state));
  });
}

CKLIB_API int CkGetPrevFrameContactState(int avatar, int contactBone) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return 0;
    const int contact = a->Solving().GetPrevFrameContactState(contactBone);
    // A negative result marks a bone number without a contact state. The caller gets 0 instead, so
    // only the last error tells it from a real state of 0.
    if (contact < 0) {
      reported(kErrIncorrectBoneIndex);
      return 0;
    }
    return contact;
  });
}

}  // extern "C"
