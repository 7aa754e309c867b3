// Exports of the props: seven slots per avatar, bones 160..166.
#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"

using namespace ck;

namespace {

// Checks the arguments of the prop calls and passes them to the avatar's Props() object. Each
// export takes an ExportHold and resolves avatar and slot through propAvatar, which records the
// error when it returns null. The slot is written only after the checks have passed, so a refused
// call leaves the prop as it was. Success is 1 and refusal 0, except in
// CkPropGetInstallationPosition, which returns 0 for success and an error code otherwise.
constexpr int kMaxSensorId = 255;

// The avatar of a valid prop slot; a slot outside 0..6 is refused with error 20 rather than
// used to index the avatar's slots.
Avatar* propAvatar(int avatar, int prop) {
  // requireAvatar has already recorded its error when it returns null, so the avatar's error wins
  // over the slot's when both are wrong.
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return nullptr;
  if (prop < 0 || prop >= kPropSlotCount) {
    setLastError(kErrIndexOutOfRange);
    return nullptr;
  }
  return a;
}

}  // namespace

extern "C" {

CKLIB_API int CkPropBindSensor(int avatar, int prop, int sensorId) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    // A packet carries ids 1..255; a raw recording with any other id would be refused.
    if (sensorId <= 0 || sensorId > kMaxSensorId) {
      // This check runs before the avatar lookup, so a bad id is reported even for an avatar that
      // does not exist. Id 255 passes, 256 and 0 do not.
      setLastError(kErrSensorIdRange);
      return 0;
    }
    Avatar* a = propAvatar(avatar, prop);
    if (a == nullptr) return 0;
    a->Props().SetPropSensor(prop, sensorId);
    return 1;
  });
}

CKLIB_API int CkPropRemoveSensor(int avatar, int prop) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = propAvatar(avatar, prop);
    if (a == nullptr) return 0;
    // Sensor id 0 stands for a slot without a sensor, which is why CkPropBindSensor refuses it.
    a->Props().SetPropSensor(prop, 0);
    return 1;
  });
}

CKLIB_API int CkPropGetInfo(int avatar, int prop, PropInfo* out) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = propAvatar(avatar, prop);
    if (a == nullptr) return 0;
    if (out == nullptr) {
      setLastError(kErrInvalidPointer);
      return 0;
    }
    a->Props().GetPropInfo(prop, out);
    return 1;
  });
}

CKLIB_API int CkPropSetInfo(int avatar, int prop, const PropInfo* info) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = propAvatar(avatar, prop);
    if (a == nullptr) return 0;
    if (info == nullptr) {
      setLastError(kErrInvalidPointer);
      return 0;
    }
    // The checks of CkPropBindSensor and CkPropSetParent, which a raw recording's reader makes too.
    if (info->sensorId < 0 || info->sensorId > kMaxSensorId) {
      // Id 0 is accepted here, unlike in CkPropBindSensor, because a whole record may describe a
      // slot without a sensor.
      setLastError(kErrSensorIdRange);
      return 0;
    }
    // Tested before SetPropInfo runs, so a record with a good sensor id and a bad bone changes
    // neither.
    if (info->parentBone < -1 || info->parentBone >= kBoneCount) {
      setLastError(kErrBoneRange);
      return 0;
    }
    a->Props().SetPropInfo(prop, *info);
    return 1;
  });
}

CKLIB_API int CkPropSetParent(int avatar, int prop, int parentBone) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = propAvatar(avatar, prop);
    if (a == nullptr) return 0;
    // The accepted values are -1 and 0..kBoneCount - 1, the same range as in CkPropSetInfo; keep
    // the two in step.
    if (parentBone < -1 || parentBone >= kBoneCount) {
      setLastError(kErrBoneRange);
      return 0;
    }
    a->Props().SetPropParent(prop, parentBone);
    return 1;
  });
}

// Success is 0 here but 1 in CkPropSetInstallationPosition, so a caller cannot test both results
// the same way.
CKLIB_API int CkPropGetInstallationPosition(int avatar, int prop, PropPosition* out) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = propAvatar(avatar, prop);
    if (a == nullptr) return lastErrorCode();
    if (out == nullptr) return setLastError(kErrInvalidPointer);
    a->Props().GetPropInstallationPosition(prop, out);
    return 0;
  });
}

CKLIB_API int CkPropSetInstallationPosition(int avatar, int prop, const PropPosition* position) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = propAvatar(avatar, prop);
    if (a == nullptr) return 0;
    if (position == nullptr) {
      setLastError(kErrInvalidPointer);
      return 0;
    }
    a->Props().SetPropInstallationPosition(prop, *position);
    return 1;
  });
}

CKLIB_API int CkPropHandleNodeAsBVHPart(int avatar, int prop, int flag) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    Avatar* a = propAvatar(avatar, prop);
    if (a == nullptr) return 0;
    a->Props().SetPropAsBvhPart(prop, flag);  // a missing parent joint sets 403; the result stays 1
    return 1;
  });
}

}  // extern "C"
