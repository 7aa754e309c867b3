// Exports of the avatar list, the sensor binding, the suit type, the running mode and data input.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/base/library_log.h"
#include "ck/session/avatar.h"

using namespace ck;

namespace {

// Answered by CkGetSensorCombinationMode when there is no avatar. CkCheckSensorBindingMode accepts
// it as a question, but CkSetSensorCombinationMode stops at 3, so it cannot be stored through that
// export.
constexpr int kCombinationModeNever = 4;
// Suit type 0 gives each avatar 17 ids; 15 blocks end at 255.
constexpr int kMaxAvatarsOfSuitTypeZero = 15;
// Types 0 to 2 are valid; the getter returns one more than this, 3, as its failure value.
constexpr int kMaxAcceleratorType = 2;

// The bone arrives unsigned, so a caller's -1 becomes a huge number and one comparison covers both
// ends of the range. The error is set here, and callers only return their own failure value.
bool checkBone(unsigned bone) {
  if (bone >= static_cast<unsigned>(kBoneCount)) {
    setLastError(kErrBoneIndex);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

// Avatars

CKLIB_API int CkCreateAvatar(void) {
  return atBoundary<int>(-1, [&]() -> int {
    // Asked before the hold is taken, so a call from a frame's callback returns at once without
    // touching the lock.
    if (refusedInsideFrame()) return -1;
    // The hold spans the checks and the creation. Without it another export could add an avatar
    // between the count and CreateAvatar(), and the limits below would be passed.
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return -1;
    const int count = manager->AvatarCount();
    // A raw recording holds at most 20 avatars, and with suit type 0 the 16th would own sensor
    // ids above 255, which no packet can carry: what the library could not read back is not made.
    if (count >= kRawMaxAvatars) {
      setLastError(kErrRawAvatarCount);
      return -1;
    }
    // With suit type 0 a list of 15 is refused here, although the general limit above would still
    // allow five more.
    if (manager->SensorSuitType() == 0 && count >= kMaxAvatarsOfSuitTypeZero) {
      setLastError(kErrSensorIdRange);
      return -1;
    }
    // The recording's header describes the avatars it started with.
    if (manager->Recording().IsRunning()) {
      setLastError(kErrRunningMode);
      return -1;
    }
    return manager->CreateAvatar()->Index();
  });
}

CKLIB_API int CkRemoveAvatar(int avatar) {
  return atBoundary<int>(-1, [&]() -> int {
    if (refusedInsideFrame()) return -1;
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return -1;
    // A negative result means the index was refused. It goes to the caller unchanged, with the
    // error added.
    const int count = manager->RemoveAvatar(avatar);
    if (count < 0) setLastError(kErrAvatarIndex);
    return count;
  });
}

CKLIB_API int CkGetAvatarCount(void) {
  return atBoundary<int, LastError::kKept>(0, [&]() -> int {
    const ExportHold hold;
    // Reads g_manager directly instead of through requireManager(), so a released library counts
    // as 0 avatars and sets no error.
    return g_manager ? g_manager->AvatarCount() : 0;
  });
}

CKLIB_API int CkGetAvatarName(int avatar, char* buffer, int bufferSize) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return 0;
    const int length = static_cast<int>(std::strlen(a->Name()));
    // The buffer must also hold the closing zero: a name of 6 bytes needs a size of at least 7.
    // Otherwise nothing is written and the error code is returned in place of the length.
    if (buffer == nullptr || bufferSize < length + 1) return setLastError(kErrBufferTooSmall);
    return std::snprintf(buffer, static_cast<std::size_t>(bufferSize), "%s", a->Name());
  });
}

CKLIB_API int CkSetAvatarName(int avatar, const char* name) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (name == nullptr) return setLastError(kErrInvalidPointer);
    logDebugLine("SetCharacterName() %s", name);
    return reported(a->SetName(name));
  });
}

// Sensor binding

CKLIB_API int CkBindSensor(int avatar, unsigned bone, int sensorId) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr || !checkBone(bone)) return 0;
    // An avatar may only bind ids of its own block, so one sensor id cannot end up with two
    // avatars. g_manager is not null here, because requireAvatar() has just found an avatar in it.
    if (!g_manager->SensorIdInAvatarBlock(avatar, sensorId)) {
      setLastError(kErrSensorIdRange);
      return 0;
    }
    a->Input().BindSensor(static_cast<int>(bone), sensorId);
    return 1;
  });
}

// Returns 1 for a valid avatar and bone, without checking whether a sensor was bound there.
CKLIB_API int CkRemoveSensor(int avatar, unsigned bone) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr || !checkBone(bone)) return 0;
    a->Input().UnbindSensor(static_cast<int>(bone));
    return 1;
  });
}

CKLIB_API int CkResetBoneMapping(int avatar) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return 0;
    a->Input().ClearBinding();
    return 1;
  });
}

CKLIB_API int CkGetSensorId(int avatar, unsigned bone) {
  return atBoundary<int>(-1, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr || !checkBone(bone)) return -1;
    return a->Input().Binding().SensorOfBone(static_cast<int>(bone));
  });
}

CKLIB_API int CkIsBindingSensor(int avatar, unsigned bone) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr || !checkBone(bone)) return 0;
    return a->Input().Binding().SensorOfBone(static_cast<int>(bone));
  });
}

CKLIB_API int CkGetBoneIndexBySensorId(int avatar, int sensorId) {
  return atBoundary<int>(-1, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return -1;
    // The same block test as in CkBindSensor, but with another code: here the id is looked up, not
    // assigned. An id inside the block that has no bone gets the answer of BoneOfSensor() and no
    // error from this export.
    if (!g_manager->SensorIdInAvatarBlock(avatar, sensorId)) {
      setLastError(kErrSensorNotOfAvatar);
      return -1;
    }
    return a->Input().Binding().BoneOfSensor(sensorId);
  });
}

CKLIB_API const char* CkGetBoneNameBySensorId(int avatar, int sensorId) {
  return atBoundary<const char*>(nullptr, [&]() -> const char* {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return nullptr;
    if (!g_manager->SensorIdInAvatarBlock(avatar, sensorId)) {
      setLastError(kErrSensorNotOfAvatar);
      return nullptr;
    }
    const char* name = a->Input().Binding().BoneNameOfSensor(sensorId);
    // Unlike the index lookup, a sensor of the right block without a bone is reported as an error
    // here, next to the null name.
    if (name == nullptr) setLastError(kErrNoSensorBound);
    return name;
  });
}

CKLIB_API const char* CkGetBoneName(int avatar, unsigned bone) {
  return atBoundary<const char*>(nullptr, [&]() -> const char* {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr || !checkBone(bone)) return nullptr;
    // The name depends on the bone alone. The avatar index is still checked, so a bad one gives
    // null even for a valid bone.
    return standardBoneName(static_cast<int>(bone));
  });
}

// Returns 1 when the present binding suits the mode. A 0 has three causes, told apart by the last
// error: no such avatar, a mode outside 0 to 4, or a binding that does not fit.
CKLIB_API int CkCheckSensorBindingMode(int avatar, int mode) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return 0;
    if (mode < 0 || mode > kCombinationModeNever) {
      setLastError(kErrUnsupportedMode);
      return 0;
    }
    if (!bindingSuitsCombinationMode(a->Input().Binding(), mode)) {
      setLastError(kErrBindingMode);
      return 0;
    }
    return 1;
  });
}

CKLIB_API int CkSetSensorCombinationMode(int avatar, int mode) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    if (mode > 3) {
      setLastError(kErrUnknownType);
      return 0;
    }
    // This is a whole export called from inside another: it clears the last error and takes a
    // second hold on the same thread, so the lock must allow nesting. It also refuses negative
    // modes and bad avatar indexes, which is why the result of AvatarAt() below is used without a
    // null check.
    if (CkCheckSensorBindingMode(avatar, mode) == 0) return 0;
    g_manager->AvatarAt(avatar)->Settings().SetSensorCombinationMode(mode);
    return 1;
  });
}

CKLIB_API int CkGetSensorCombinationMode(int avatar) {
  return atBoundary<int>(4, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    return a == nullptr ? kCombinationModeNever : a->Settings().CombinationMode();
  });
}

CKLIB_API int CkSetSensorAcceleratorType(int avatar, unsigned bone, unsigned type) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr || !checkBone(bone)) return lastErrorCode();
    if (type > static_cast<unsigned>(kMaxAcceleratorType)) return setLastError(kErrUnknownType);
    a->Input().SetAcceleratorType(static_cast<int>(bone), static_cast<int>(type));
    return 0;
  });
}

CKLIB_API int CkGetSensorAcceleratorType(int avatar, unsigned bone) {
  return atBoundary<int>(3, [&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    // The value 3 lies outside the valid types and matches the failure value given to atBoundary,
    // so a bad argument and an exception look alike to the caller.
    if (a == nullptr || !checkBone(bone)) return kMaxAcceleratorType + 1;
    return a->Input().ScaleTable().AcceleratorType(static_cast<int>(bone));
  });
}

// Suit type and running mode

CKLIB_API int CkSetSensorSuitType(int type) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return lastErrorCode();
    if (type < 0 || type >= 2) return setLastError(kErrUnknownType);
    // Blocks of 17 ids end at 255: with more avatars than fit, some would own ids no packet
    // carries.
    if (type == 0 && manager->AvatarCount() > kMaxAvatarsOfSuitTypeZero) {
      return setLastError(kErrSensorIdRange);
    }
    manager->SetSensorSuitType(type);
    return 0;
  });
}

CKLIB_API int CkGetSensorSuitType(void) {
  // Takes no hold, so the answer does not wait for a frame being made; CkGetRunningMode does the
  // same.
  return atBoundary<int>(-1, [&]() -> int {
    MultiAvatarManager* manager = requireManager();
    return manager == nullptr ? -1 : manager->SensorSuitType();
  });
}

CKLIB_API void CkSetRunningMode(int mode) {
  atBoundary([&] {
    // No ExportHold is taken in this export. Leaving mode 1 stops the playback thread, and waiting
    // for it with the frame lock held could block a frame that thread still has to finish.
    if (refusedWherePlaybackRuns()) return;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return;
    if (mode < 0 || mode >= 2) {
      setLastError(kErrUnknownType);
      return;
    }
    manager->SetRunningMode(mode);
    // What the restored set-ups of the live avatars report is no failure of this call.
    if (mode == 0) clearLastError();
  });
}

CKLIB_API int CkGetRunningMode(void) {
  return atBoundary<int>(-1, [&]() -> int {
    MultiAvatarManager* manager = requireManager();
    return manager == nullptr ? -1 : manager->RunningMode();
  });
}

// Data input: the push calls neither check their arguments nor clear the last error, so that a
// routing error (501) stays visible after the push. A push from inside a frame's callback would
// make a frame inside a frame (and wait for its own framer): it is refused with error 30.

CKLIB_API void CkPushData(const uint8_t* data, int length) {
  atBoundary<LastError::kKept>([&] {
    if (refusedInsideFrame()) return;
    // Passes -1 where CkPushDataForAvatar passes the caller's index: this data is not addressed to
    // a particular avatar. A missing manager is ignored without an error.
    if (g_manager) g_manager->Push(-1, data, length);
  });
}

CKLIB_API void CkPushDataForAvatar(int avatar, const uint8_t* data, int length) {
  atBoundary<LastError::kKept>([&] {
    if (refusedInsideFrame()) return;
    if (g_manager) g_manager->Push(avatar, data, length);
  });
}

CKLIB_API int CkPushSensorData(int avatar, int frameId, const SensorData* samples, int count) {
  return atBoundaryWithCode([&]() -> int {
    // The code is returned directly because refusedInsideFrame() gives only a bool; it has already
    // set the same error.
    if (refusedInsideFrame()) return kErrRunningMode;
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    // Null samples are an error only with a positive count. With a count of 0 or less both loops
    // are skipped, and the call succeeds without pushing anything.
    if (count > 0 && samples == nullptr) return setLastError(kErrInvalidPointer);
    // A sample that is no number would make every later frame NaN (and a calibration collecting
    // it useless): the whole call is refused before any sample is taken.
    for (int i = 0; i < count; ++i) {
      for (float v : samples[i].quaternion) {
        if (!std::isfinite(v)) return setLastError(kErrUnknownType);
      }
    }
    // A second loop, so that pushing begins only after the last sample has passed the check. All
    // samples of the call share one frameId.
    for (int i = 0; i < count; ++i) a->Input().PushSensorSample(frameId, &samples[i]);
    return 0;
  });
}

CKLIB_API int CkCalcCurrentFrame(int avatar) {
  return atBoundaryWithCode([&]() -> int {
    if (refusedInsideFrame()) return kErrRunningMode;
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    a->Input().EmitCurrentFrame();
    return 0;
  });
}

CKLIB_API int CkGetSensorReceivingStatus(int avatar, float* rates) {
  return atBoundary<int>(-1, [&]() -> int {
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return -1;
    // Answered at once while a recording is pre-calculated (which holds the road throughout).
    if (manager->Switches().preCalculating.load() != 0) return 0;
    const ExportHold hold;
    // Reached only when nothing is being pre-calculated, so during that work even a bad index or
    // null rates yields 0 and leaves the array untouched. Otherwise failure is -1 and success
    // kBoneCount.
    Avatar* a = avatarAt(*manager, avatar);
    if (a == nullptr) return -1;
    if (rates == nullptr) {
      setLastError(kErrInvalidPointer);
      return -1;
    }
    a->Input().ReceivingStatus().ReadRates(rates);
    return kBoneCount;
  });
}

// Device-data parser settings

CKLIB_API void CkEnableHalfFrequenceCalculationMode(int flag) {
  atBoundary<LastError::kKept>([&] {
    const ExportHold hold;
    if (g_manager) g_manager->SetHalfFrequencyMode(flag != 0);
  });
}

CKLIB_API void CkEnableLostDataFitting(int flag) {
  atBoundary([&] {
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    // Here a missing manager sets error 1, whereas the half-frequency switch above ignores it
    // silently.
    if (manager != nullptr) manager->SetLostDataFitting(flag != 0);
  });
}

CKLIB_API int CkEnableMagneticImmune(int avatar, int level) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    // The level is checked before the avatar, so when both are bad the caller sees the unknown
    // type. Only levels of 3 and more stop here; a negative one is left to
    // SetMagneticImmuneLevel(), whose status becomes the last error.
    if (level >= 3) return setLastError(kErrUnknownType);
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    return reported(a->Settings().SetMagneticImmuneLevel(level));
  });
}

}  // extern "C"
