// Exports of the outputs: the live contact record, output switches, callbacks and the BVH output.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/output/contact_data.h"
#include "ck/session/avatar.h"

using namespace ck;

namespace {

static_assert(sizeof(Vec3) == 3 * sizeof(float), "T-pose offsets are handed out as floats");

ManagerSwitches* switches() {
  MultiAvatarManager* manager = requireManager();
  return manager != nullptr ? &manager->Switches() : nullptr;
}

ManagerCallbacks* callbacks() {
  MultiAvatarManager* manager = requireManager();
  return manager != nullptr ? &manager->Callbacks() : nullptr;
}

template <typename Field, typename Value>
void setSwitch(Field ManagerSwitches::*field, Value value) {
  clearLastError();
  if (ManagerSwitches* s = switches()) (s->*field) = value;
}

// Frames read the pairs under the road lock, so a pair is never seen half replaced.
template <typename Function>
void registerCallback(CallbackPair<Function> ManagerCallbacks::*pair, void* userData, Function f) {
  clearLastError();
  const ExportHold hold;
  if (ManagerCallbacks* c = callbacks()) (c->*pair).Set(userData, f);
}

template <typename Field>
int readSwitch(Field ManagerSwitches::*field, int fallback) {
  clearLastError();
  ManagerSwitches* s = switches();
  return s != nullptr ? static_cast<int>((s->*field).load()) : fallback;
}

std::uint8_t onOff(int flag) { return flag != 0 ? 1 : 0; }

// Values that are no finite number are refused with error 22 before anything changes.
bool refusedAsNotFinite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) {
      setLastError(kErrUnknownType);
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" {

CKLIB_API int CkGetContactData(int avatar, ContactData* out) try {
  clearLastError();
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  if (out == nullptr) return setLastError(kErrInvalidPointer);
  CalculatedFrame none;
  FillContactData(a->LastFrame() != nullptr ? *a->LastFrame() : none, *out);
  return 0;
} catch (...) {
  return failedByException();
}

CKLIB_API void CkEnableBvhDataBoardcast(int flag) try {
  setSwitch(&ManagerSwitches::bvhDataBroadcast, flag);
} catch (...) {
  failedByException();
}

CKLIB_API void CkEnableCalculationDataBoardcast(int flag) try {
  setSwitch(&ManagerSwitches::calculatedDataBroadcast, onOff(flag));
} catch (...) {
  failedByException();
}

CKLIB_API void CkEnableBodyCenterMassDataBoardcast(int flag) try {
  setSwitch(&ManagerSwitches::centreOfMassBroadcast, onOff(flag));
} catch (...) {
  failedByException();
}

CKLIB_API void CkEnableActionRecognition(int flag) try {
  setSwitch(&ManagerSwitches::actionRecognition, flag);
} catch (...) {
  failedByException();
}

CKLIB_API void CkEnableRendering(int flag) try {
  setSwitch(&ManagerSwitches::rendering, flag);
} catch (...) {
  failedByException();
}

CKLIB_API void CkEnableMassShowing(int avatar, int flag) try {
  clearLastError();
  const ExportHold hold;
  if (Avatar* a = requireAvatar(avatar)) a->SetMassShowing(flag);
} catch (...) {
  failedByException();
}

CKLIB_API void CkSetDataOutputFrequencyRatio(int ratio) try {
  clearLastError();
  if (ratio <= 0) {
    setLastError(kErrNotPositive);
    return;
  }
  if (ManagerSwitches* s = switches()) s->outputFrequencyRatio = ratio;
} catch (...) {
  failedByException();
}

CKLIB_API int CkGetDataOutputFrequencyRatio(void) try {
  return readSwitch(&ManagerSwitches::outputFrequencyRatio, 1);
} catch (...) {
  return failedWith(0);
}

CKLIB_API void CkSetCalculatedQuaternionDataType(int type) try {
  clearLastError();
  if (type < 0 || type > 4) {
    setLastError(kErrUnknownType);
    return;
  }
  if (ManagerSwitches* s = switches()) s->calculatedQuaternionType = type;
} catch (...) {
  failedByException();
}

CKLIB_API void CkSetCalculatedAccelerationDataType(int type) try {
  clearLastError();
  if (type < 0 || type > 1) {
    setLastError(kErrUnknownType);
    return;
  }
  if (ManagerSwitches* s = switches()) s->calculatedAccelerationType = type;
} catch (...) {
  failedByException();
}

CKLIB_API void CkSetCalculatedGyroDataType(int type) try {
  clearLastError();
  if (type < 0 || type > 1) {
    setLastError(kErrUnknownType);
    return;
  }
  if (ManagerSwitches* s = switches()) s->calculatedGyroType = type;
} catch (...) {
  failedByException();
}

CKLIB_API void CkEnableGolfCue(unsigned) try {
  clearLastError();
  setLastError(kErrNotImplemented);
} catch (...) {
  failedByException();
}

CKLIB_API void CkRegisterBvhDataBoardcastHandle(void* userData, BvhDataCallback callback) try {
  registerCallback(&ManagerCallbacks::bvhData, userData, callback);
} catch (...) {
  failedByException();
}

CKLIB_API void CkRegisterCalculatedDataBoardcastHandle(void* userData,
                                                       CalculatedDataCallback callback) try {
  registerCallback(&ManagerCallbacks::calculatedData, userData, callback);
} catch (...) {
  failedByException();
}

CKLIB_API void CkRegisterContactDataCallback(void* userData, ContactDataCallback callback) try {
  registerCallback(&ManagerCallbacks::contactData, userData, callback);
} catch (...) {
  failedByException();
}

CKLIB_API void CkRegisterPropDataCallbackHandle(void* userData, PropDataCallback callback) try {
  registerCallback(&ManagerCallbacks::propData, userData, callback);
} catch (...) {
  failedByException();
}

CKLIB_API void CkRegisterBufferedSensorDataCallbackHandle(void* userData,
                                                          BufferedSensorDataCallback callback) try {
  registerCallback(&ManagerCallbacks::bufferedSensorData, userData, callback);
} catch (...) {
  failedByException();
}

CKLIB_API void CkRegisterBodyCenterMassCallback(void* userData,
                                                BodyCenterMassCallback callback) try {
  registerCallback(&ManagerCallbacks::centreOfMass, userData, callback);
} catch (...) {
  failedByException();
}

CKLIB_API void CkRegisterBodySwingVectorCallback(void* userData,
                                                 BodySwingVectorCallback callback) try {
  registerCallback(&ManagerCallbacks::bodySwing, userData, callback);
} catch (...) {
  failedByException();
}

CKLIB_API void CkRegisterActionRecognitionStringDataBoardcastHandle(
    void* userData, ActionRecognitionCallback callback) try {
  registerCallback(&ManagerCallbacks::actionRecognition, userData, callback);
} catch (...) {
  failedByException();
}

CKLIB_API void CkSetBvhDataFormat(int withDisplacement, int rotationOrder) try {
  clearLastError();
  const ExportHold hold;
  if (!isValidRotationOrder(rotationOrder)) {
    setLastError(kErrUnknownType);
    return;
  }
  if (MultiAvatarManager* manager = requireManager()) {
    manager->SetBvhFormat(withDisplacement, rotationOrder);
  }
} catch (...) {
  failedByException();
}

CKLIB_API void CkSetBvhDataWithReference(int flag) try {
  clearLastError();
  const ExportHold hold;
  if (MultiAvatarManager* manager = requireManager()) {
    manager->Switches().bvhWithReference = flag;
    manager->ConfigureBvhPackets();
  }
} catch (...) {
  failedByException();
}

CKLIB_API void CkCompatibleOldBvhHeaderStruct(int flag) try {
  clearLastError();
  const ExportHold hold;
  if (MultiAvatarManager* manager = requireManager()) {
    manager->Switches().oldBvhHeaderLayout = flag;
    manager->ConfigureBvhPackets();
  }
} catch (...) {
  failedByException();
}

CKLIB_API void CkUpdateBvhHeader(int avatar) try {
  clearLastError();
  const ExportHold hold;
  if (Avatar* a = requireAvatar(avatar)) g_manager->ApplyBvhFormat(*a);
} catch (...) {
  failedByException();
}

CKLIB_API const char* CkGetBvhInheritanceTxt(int avatar) try {
  clearLastError();
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  return a != nullptr ? handOutText(HandedOut::kHierarchyText, avatar, a->HierarchyText())
                      : nullptr;
} catch (...) {
  return failedWith<const char*>(nullptr);
}

CKLIB_API int CkGetBVHBoneInfo(int avatar, unsigned order, BvhBoneInfo* out) try {
  clearLastError();
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  if (order > static_cast<unsigned>(kBoneCount - 1)) return setLastError(kErrBoneIndex);
  if (out == nullptr) return setLastError(kErrInvalidPointer);
  const BvhJointNode* joint = FindBvhJointByOrder(a->Skeleton(), static_cast<int>(order));
  if (joint == nullptr) return setLastError(kErrBvhOrder);
  out->bone = joint->bone;
  std::memset(out->name, 0, sizeof out->name);
  std::snprintf(out->name, sizeof out->name, "%s", joint->name);
  out->length = joint->length;
  return 0;
} catch (...) {
  return failedByException();
}

CKLIB_API const float* CkGetTPosBoneOffset(int avatar, int* count) try {
  clearLastError();
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return nullptr;
  const int floats = a->TPoseOffsetCount() * 3;
  if (count != nullptr) *count = floats;
  return handOutFloats(HandedOut::kTPoseOffsets, avatar, &a->TPoseOffsets()[0].x,
                       static_cast<std::size_t>(floats));
} catch (...) {
  return failedWith<const float*>(nullptr);
}

CKLIB_API void CkEnableFootLock(int flag) try {
  setSwitch(&ManagerSwitches::footLock, onOff(flag));
} catch (...) {
  failedByException();
}

CKLIB_API int CkIsEnabledFootLock(void) try {
  return readSwitch(&ManagerSwitches::footLock, 0);
} catch (...) {
  return failedWith(0);
}

CKLIB_API void CkEnableFingerAntiJoint(int flag) try {
  setSwitch(&ManagerSwitches::fingerAntiJoint, onOff(flag));
} catch (...) {
  failedByException();
}

CKLIB_API int CkIsEnableFingerAntiJoint(void) try {
  return readSwitch(&ManagerSwitches::fingerAntiJoint, 0);
} catch (...) {
  return failedWith(0);
}

CKLIB_API void CkEnableGameModeForFingers(int mode) try {
  setSwitch(&ManagerSwitches::fingerGameMode, mode);
} catch (...) {
  failedByException();
}

CKLIB_API int CkIsEnableGameModeForFingers(void) try {
  return readSwitch(&ManagerSwitches::fingerGameMode, 0);
} catch (...) {
  return failedWith(0);
}

}  // extern "C"

// BVH converter settings
extern "C" {

CKLIB_API int CkConvertCalc2Bvh(int avatar, const void* record) try {
  clearLastError();
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  if (record == nullptr) return setLastError(kErrInvalidPointer);
  // 167 segment records of six doubles, then 167 quaternions; the first 21 segments are used.
  const auto* segments = static_cast<const double(*)[6]>(record);
  const auto* quaternions = reinterpret_cast<const float(*)[4]>(
      static_cast<const std::uint8_t*>(record) + kBoneCount * 6 * sizeof(double));
  a->ConvertCalculatedRecord(segments, quaternions);
  return 0;
} catch (...) {
  return failedByException();
}

CKLIB_API int CkEnableBvhMoving(int avatar, int flag) try {
  clearLastError();
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  a->EnableBvhMoving(flag);
  return 0;
} catch (...) {
  return failedByException();
}

CKLIB_API void CkSetBvhMovingV(int avatar, float speed) try {
  clearLastError();
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr || refusedAsNotFinite({speed})) return;
  a->SetBvhMovingSpeed(speed);
} catch (...) {
  failedByException();
}

CKLIB_API void CkEnableSpinWithOrigin(int avatar, int flag) try {
  clearLastError();
  const ExportHold hold;
  if (Avatar* a = requireAvatar(avatar)) a->EnableSpinWithOrigin(flag);
} catch (...) {
  failedByException();
}

CKLIB_API int CkAdjustPosition(int avatar, float x, float y, float z) try {
  clearLastError();
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  if (refusedAsNotFinite({x, y, z})) return lastErrorCode();
  a->SetAdjustPosition(x, y, z);
  return 0;
} catch (...) {
  return failedByException();
}

CKLIB_API int CkGetAdjusetPositon(int avatar, float* x, float* y, float* z) try {
  clearLastError();
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  if (x == nullptr || y == nullptr || z == nullptr) return setLastError(kErrInvalidPointer);
  const Vec3 adjust = a->Converter().GetAdjustPosition();
  *x = adjust.x * 100.0f;
  *y = adjust.y * 100.0f;
  *z = adjust.z * 100.0f;
  return 0;
} catch (...) {
  return failedByException();
}

CKLIB_API void CkRotateFaceDirection(int avatar, float degrees) try {
  clearLastError();
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr || refusedAsNotFinite({degrees})) return;
  a->SetFaceRotation(static_cast<double>(degrees) * 3.14159265358979323846 / 180.0);
} catch (...) {
  failedByException();
}

CKLIB_API int CkGetRotateFaceDirection(int avatar, float* degrees) try {
  clearLastError();
  const ExportHold hold;
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  if (degrees == nullptr) return setLastError(kErrInvalidPointer);
  *degrees = static_cast<float>(a->Converter().GetFaceRotation() * 180.0 / 3.14159265358979323846);
  return 0;
} catch (...) {
  return failedByException();
}

}  // extern "C"
