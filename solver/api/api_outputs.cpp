// Exports of the outputs: the live contact record, output switches, callbacks and the BVH output.
#include <cstdio>
#include <cstring>

#include "CkLib.h"
#include "api/library_frame.h"
#include "core/avatar.h"
#include "core/contact_data.h"

using namespace ck;

namespace {

// CkGetTPosBoneOffset returns the address of the first x and counts three floats per offset.
// Padding inside Vec3 would shift every value after the first vector.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "T-pose offsets are handed out as floats");

// Null when there is no manager; the helpers below test for that and then leave the settings
// untouched.
ManagerSwitches* switches() {
  MultiAvatarManager* manager = requireManager();
  return manager != nullptr ? &manager->Switches() : nullptr;
}

ManagerCallbacks* callbacks() {
  MultiAvatarManager* manager = requireManager();
  return manager != nullptr ? &manager->Callbacks() : nullptr;
}

// The member pointer lets one function serve every plain switch. Field and Value are separate
// types because a switch may be an atomic while the caller passes a plain int or byte.
template <typename Field, typename Value>
void setSwitch(Field ManagerSwitches::*field, Value value) {
  clearLastError();
  if (ManagerSwitches* s = switches()) (s->*field) = value;
}

// The user pointer and the function are handed over in one Set call, so a registration replaces
// both halves of the pair together.
template <typename Function>
void registerCallback(CallbackPair<Function> ManagerCallbacks::*pair, void* userData, Function f) {
  clearLastError();
  if (ManagerCallbacks* c = callbacks()) (c->*pair).Set(userData, f);
}

// Reads one atomic switch as an int. The fallback is what the caller gets without a manager, so it
// has to be a sensible setting in itself.
template <typename Field>
int readSwitch(Field ManagerSwitches::*field, int fallback) {
  clearLastError();
  ManagerSwitches* s = switches();
  return s != nullptr ? static_cast<int>((s->*field).load()) : fallback;
}

// Reduces a C flag to exactly 0 or 1. A plain cast to a byte would turn 256 into 0 and so switch
// the option off.
std::uint8_t onOff(int flag) { return flag != 0 ? 1 : 0; }

}  // namespace

extern "C" {

// The avatar is checked before the pointer, so a call with both wrong reports the avatar's error.
CKLIB_API int CkGetContactData(int avatar, ContactData* out) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  if (out == nullptr) return setLastError(kErrInvalidPointer);
  // Before the first calculated frame there is nothing to read, so the record is filled from a
  // default-constructed frame and the call still succeeds.
  CalculatedFrame none;
  FillContactData(a->LastFrame() != nullptr ? *a->LastFrame() : none, *out);
  return 0;
}

// The flag is stored as passed, not reduced to 0 or 1 as in the two functions below, so a value
// such as 2 reaches the switch intact.
CKLIB_API void CkEnableBvhDataBoardcast(int flag) {
  setSwitch(&ManagerSwitches::bvhDataBroadcast, flag);
}

CKLIB_API void CkEnableCalculationDataBoardcast(int flag) {
  setSwitch(&ManagerSwitches::calculatedDataBroadcast, onOff(flag));
}

CKLIB_API void CkEnableBodyCenterMassDataBoardcast(int flag) {
  setSwitch(&ManagerSwitches::centreOfMassBroadcast, onOff(flag));
}

CKLIB_API void CkEnableActionRecognition(int flag) {
  setSwitch(&ManagerSwitches::actionRecognition, flag);
}

CKLIB_API void CkEnableRendering(int flag) { setSwitch(&ManagerSwitches::rendering, flag); }

// Unlike the neighbouring switches, this one belongs to a single avatar and not to the manager.
CKLIB_API void CkEnableMassShowing(int avatar, int flag) {
  clearLastError();
  if (Avatar* a = requireAvatar(avatar)) a->SetMassShowing(flag);
}

CKLIB_API void CkSetDataOutputFrequencyRatio(int ratio) {
  clearLastError();
  // Zero and negative ratios are refused and the previous ratio stays in force.
  if (ratio <= 0) {
    setLastError(kErrNotPositive);
    return;
  }
  if (ManagerSwitches* s = switches()) s->outputFrequencyRatio = ratio;
}

CKLIB_API int CkGetDataOutputFrequencyRatio(void) {
  // Without a manager the answer is 1, which is also the smallest ratio the setter accepts.
  return readSwitch(&ManagerSwitches::outputFrequencyRatio, 1);
}

CKLIB_API void CkSetCalculatedQuaternionDataType(int type) {
  clearLastError();
  // Types 0 to 4 are accepted. The range is tested before the manager is looked up, so a bad type
  // gives the same error with or without one.
  if (type < 0 || type > 4) {
    setLastError(kErrUnknownType);
    return;
  }
  if (ManagerSwitches* s = switches()) s->calculatedQuaternionType = type;
}

CKLIB_API void CkSetCalculatedAccelerationDataType(int type) {
  clearLastError();
  // Only 0 and 1 are accepted; any other type leaves the current setting alone.
  if (type < 0 || type > 1) {
    setLastError(kErrUnknownType);
    return;
  }
  if (ManagerSwitches* s = switches()) s->calculatedAccelerationType = type;
}

CKLIB_API void CkSetCalculatedGyroDataType(int type) {
  clearLastError();
  if (type < 0 || type > 1) {
    setLastError(kErrUnknownType);
    return;
  }
  if (ManagerSwitches* s = switches()) s->calculatedGyroType = type;
}

// Changes no state: it reports kErrNotImplemented whatever the argument.
CKLIB_API void CkEnableGolfCue(unsigned) {
  clearLastError();
  setLastError(kErrNotImplemented);
}

CKLIB_API void CkRegisterBvhDataBoardcastHandle(void* userData, BvhDataCallback callback) {
  registerCallback(&ManagerCallbacks::bvhData, userData, callback);
}

CKLIB_API void CkRegisterCalculatedDataBoardcastHandle(void* userData,
                                                       CalculatedDataCallback callback) {
  registerCallback(&ManagerCallbacks::calculatedData, userData, callback);
}

CKLIB_API void CkRegisterContactDataCallback(void* userData, ContactDataCallback callback) {
  registerCallback(&ManagerCallbacks::contactData, userData, callback);
}

CKLIB_API void CkRegisterPropDataCallbackHandle(void* userData, PropDataCallback callback) {
  registerCallback(&ManagerCallbacks::propData, userData, callback);
}

CKLIB_API void CkRegisterBufferedSensorDataCallbackHandle(void* userData,
                                                          BufferedSensorDataCallback callback) {
  registerCallback(&ManagerCallbacks::bufferedSensorData, userData, callback);
}

CKLIB_API void CkRegisterBodyCenterMassCallback(void* userData, BodyCenterMassCallback callback) {
  registerCallback(&ManagerCallbacks::centreOfMass, userData, callback);
}

CKLIB_API void CkRegisterBodySwingVectorCallback(void* userData, BodySwingVectorCallback callback) {
  registerCallback(&ManagerCallbacks::bodySwing, userData, callback);
}

CKLIB_API void CkRegisterActionRecognitionStringDataBoardcastHandle(
    void* userData, ActionRecognitionCallback callback) {
  registerCallback(&ManagerCallbacks::actionRecognition, userData, callback);
}

CKLIB_API void CkSetBvhDataFormat(int withDisplacement, int rotationOrder) {
  clearLastError();
  // An invalid rotation order rejects the whole call, so the displacement setting is not changed
  // either.
  if (!isValidRotationOrder(rotationOrder)) {
    setLastError(kErrUnknownType);
    return;
  }
  if (MultiAvatarManager* manager = requireManager()) {
    manager->SetBvhFormat(withDisplacement, rotationOrder);
  }
}

CKLIB_API void CkSetBvhDataWithReference(int flag) {
  clearLastError();
  if (MultiAvatarManager* manager = requireManager()) {
    // The switch is stored before the packets are configured, so that the configuration can see
    // the new value. Keep this order.
    manager->Switches().bvhWithReference = flag;
    manager->ConfigureBvhPackets();
  }
}

CKLIB_API void CkCompatibleOldBvhHeaderStruct(int flag) {
  clearLastError();
  if (MultiAvatarManager* manager = requireManager()) {
    manager->Switches().oldBvhHeaderLayout = flag;
    manager->ConfigureBvhPackets();
  }
}

// Applies the manager's BVH format to this one avatar, where CkSetBvhDataFormat works through the
// manager.
CKLIB_API void CkUpdateBvhHeader(int avatar) {
  clearLastError();
  if (Avatar* a = requireAvatar(avatar)) g_manager->ApplyBvhFormat(*a);
}

CKLIB_API const char* CkGetBvhInheritanceTxt(int avatar) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  return a != nullptr ? a->HierarchyText() : nullptr;
}

CKLIB_API int CkGetBVHBoneInfo(int avatar, unsigned order, BvhBoneInfo* out) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  // Because order is unsigned, one comparison covers both ends: -1 from a C caller arrives as a
  // huge number and is refused.
  if (order > static_cast<unsigned>(kBoneCount - 1)) return setLastError(kErrBoneIndex);
  if (out == nullptr) return setLastError(kErrInvalidPointer);
  // The order is a joint's place in the BVH skeleton, not a bone index; the bone it stands for is
  // returned in out->bone. An order within range that matches no joint gives kErrBvhOrder.
  const BvhJointNode* joint = FindBvhJointByOrder(a->Skeleton(), static_cast<int>(order));
  if (joint == nullptr) return setLastError(kErrBvhOrder);
  out->bone = joint->bone;
  // Clearing the whole field leaves no old bytes behind a short name; snprintf then cuts a long
  // one and keeps the terminator.
  std::memset(out->name, 0, sizeof out->name);
  std::snprintf(out->name, sizeof out->name, "%s", joint->name);
  out->length = joint->length;
  return 0;
}

CKLIB_API const float* CkGetTPosBoneOffset(int avatar, int* count) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return nullptr;
  // The count is in floats, not vectors: 20 offsets give 60. It is optional, and is left unwritten
  // when the avatar is not found.
  if (count != nullptr) *count = a->TPoseOffsetCount() * 3;
  return &a->TPoseOffsets()[0].x;
}

CKLIB_API void CkEnableFootLock(int flag) { setSwitch(&ManagerSwitches::footLock, onOff(flag)); }

CKLIB_API int CkIsEnabledFootLock(void) { return readSwitch(&ManagerSwitches::footLock, 0); }

CKLIB_API void CkEnableFingerAntiJoint(int flag) {
  setSwitch(&ManagerSwitches::fingerAntiJoint, onOff(flag));
}

CKLIB_API int CkIsEnableFingerAntiJoint(void) {
  return readSwitch(&ManagerSwitches::fingerAntiJoint, 0);
}

// The mode is kept as a number, without onOff, so the getter can return the value that was set.
CKLIB_API void CkEnableGameModeForFingers(int mode) {
  setSwitch(&ManagerSwitches::fingerGameMode, mode);
}

CKLIB_API int CkIsEnableGameModeForFingers(void) {
  return readSwitch(&ManagerSwitches::fingerGameMode, 0);
}

}  // extern "C"

// BVH converter settings
extern "C" {

CKLIB_API int CkConvertCalc2Bvh(int avatar, const void* record) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  if (record == nullptr) return setLastError(kErrInvalidPointer);
  // 167 segment records of six doubles, then 167 quaternions; the first 21 segments are used.
  const auto* segments = static_cast<const double(*)[6]>(record);
  // The quaternions start right after the segment block, at 167 * 6 * 8 = 8016 bytes. The record
  // carries no size, so the caller must supply both blocks in full.
  const auto* quaternions = reinterpret_cast<const float(*)[4]>(
      static_cast<const std::uint8_t*>(record) + kBoneCount * 6 * sizeof(double));
  a->Converter().ConvertFrame(segments, quaternions);
  return 0;
}

CKLIB_API int CkEnableBvhMoving(int avatar, int flag) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  a->Converter().EnableMoving(flag);
  return 0;
}

CKLIB_API void CkSetBvhMovingV(int avatar, float speed) {
  clearLastError();
  if (Avatar* a = requireAvatar(avatar)) a->Converter().SetMovingSpeed(speed);
}

CKLIB_API void CkEnableSpinWithOrigin(int avatar, int flag) {
  clearLastError();
  if (Avatar* a = requireAvatar(avatar)) a->Converter().EnableSpinWithOrigin(flag);
}

CKLIB_API int CkAdjustPosition(int avatar, float x, float y, float z) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  a->Converter().SetAdjustPosition(x, y, z);
  return 0;
}

CKLIB_API int CkGetAdjusetPositon(int avatar, float* x, float* y, float* z) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  // All three pointers are required; if one is null, none of the others is written.
  if (x == nullptr || y == nullptr || z == nullptr) return setLastError(kErrInvalidPointer);
  // Each component is multiplied by 100 on the way out, so a stored 0.25 is returned as 25.
  const Vec3 adjust = a->Converter().GetAdjustPosition();
  *x = adjust.x * 100.0f;
  *y = adjust.y * 100.0f;
  *z = adjust.z * 100.0f;
  return 0;
}

CKLIB_API void CkRotateFaceDirection(int avatar, float degrees) {
  clearLastError();
  if (Avatar* a = requireAvatar(avatar)) {
    // The converter takes radians: 90 degrees becomes about 1.5708. The product is formed in
    // double to keep rounding small.
    a->Converter().SetFaceRotation(static_cast<double>(degrees) * 3.14159265358979323846 / 180.0);
  }
}

// Turns the converter's radians back into degrees. The result is narrowed to float, so compare it
// with a tolerance.
CKLIB_API int CkGetRotateFaceDirection(int avatar, float* degrees) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return lastErrorCode();
  if (degrees == nullptr) return setLastError(kErrInvalidPointer);
  *degrees = static_cast<float>(a->Converter().GetFaceRotation() * 180.0 / 3.14159265358979323846);
  return 0;
}

}  // extern "C"
