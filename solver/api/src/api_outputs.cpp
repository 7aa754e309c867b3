// Exports of the outputs: the live contact record, output switches, callbacks and the BVH output.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/base/angles.h"
#include "ck/output/contact_data.h"
#include "ck/session/avatar.h"

using namespace ck;

namespace {

// Controls what leaves the library and in which form. Manager-wide switches go through setSwitch
// and readSwitch, and callbacks through registerCallback, which adds the export hold because a
// function and its user pointer must change together. Calls about one avatar take the hold, find
// the avatar, check their arguments and only then act on its outputs or settings. Changes to the
// BVH packet layout need a second step after the switch is written, so they bypass setSwitch and
// do both under one hold. Void calls can report a refusal only through the last error.
static_assert(sizeof(Eigen::Vector3f) == 3 * sizeof(float),
              "T-pose offsets are handed out as floats");

// The pointer leads into the manager, so it is good only as long as the manager lives. Fetch it
// anew in each call and do not keep it.
ManagerSwitches* switches() {
  MultiAvatarManager* manager = requireManager();
  return manager != nullptr ? &manager->Switches() : nullptr;
}

ManagerCallbacks* callbacks() {
  MultiAvatarManager* manager = requireManager();
  return manager != nullptr ? &manager->Callbacks() : nullptr;
}

// Takes a pointer to member, so one helper serves switches of different field types. Without a
// manager the value is dropped. No export hold is taken here, as a single field is written on its
// own.
template <typename Field, typename Value>
void setSwitch(Field ManagerSwitches::*field, Value value) {
  if (ManagerSwitches* s = switches()) (s->*field) = value;
}

// Frames read the pairs under the road lock, so a pair is never seen half replaced.
template <typename Function>
void registerCallback(CallbackPair<Function> ManagerCallbacks::*pair, void* userData, Function f) {
  const ExportHold hold;
  if (ManagerCallbacks* c = callbacks()) (c->*pair).Set(userData, f);
}

// The fallback is what a caller sees when there is no manager, so it should be a value that makes
// sense for that switch. The field type must offer load().
template <typename Field>
int readSwitch(Field ManagerSwitches::*field, int fallback) {
  ManagerSwitches* s = switches();
  return s != nullptr ? static_cast<int>((s->*field).load()) : fallback;
}

// Reduces the flag before it is narrowed to a byte. A plain cast would turn 256 into 0 and so
// switch off what the caller meant to switch on.
std::uint8_t onOff(int flag) { return flag != 0 ? 1 : 0; }

// Values that are no finite number are refused with error 22 before anything changes.
bool refusedAsNotFinite(std::initializer_list<float> values) {
  // Stops at the first bad value, with the error already recorded, so callers only need to return.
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

CKLIB_API int CkGetContactData(int avatar, ContactData* out) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (out == nullptr) return setLastError(kErrInvalidPointer);
    // Before the first frame there is no last frame, so a default-constructed one is converted
    // instead. The call then still fills the record and returns 0.
    CalculatedFrame none;
    FillContactData(a->Outputs().LastFrame() != nullptr ? *a->Outputs().LastFrame() : none, *out);
    return 0;
  });
}

// Passes the flag on as given, whereas the next two switches are first reduced to 0 or 1 by onOff.
CKLIB_API void CkEnableBvhDataBoardcast(int flag) {
  atBoundary([&] { setSwitch(&ManagerSwitches::bvhDataBroadcast, flag); });
}

CKLIB_API void CkEnableCalculationDataBoardcast(int flag) {
  atBoundary([&] { setSwitch(&ManagerSwitches::calculatedDataBroadcast, onOff(flag)); });
}

CKLIB_API void CkEnableBodyCenterMassDataBoardcast(int flag) {
  atBoundary([&] { setSwitch(&ManagerSwitches::centreOfMassBroadcast, onOff(flag)); });
}

CKLIB_API void CkEnableActionRecognition(int flag) {
  atBoundary([&] { setSwitch(&ManagerSwitches::actionRecognition, flag); });
}

CKLIB_API void CkEnableRendering(int flag) {
  atBoundary([&] { setSwitch(&ManagerSwitches::rendering, flag); });
}

// Unlike the switches around it, this setting belongs to one avatar, hence the hold and the avatar
// lookup.
CKLIB_API void CkEnableMassShowing(int avatar, int flag) {
  atBoundary([&] {
    const ExportHold hold;
    if (Avatar* a = requireAvatar(avatar)) a->Settings().SetMassShowing(flag);
  });
}

CKLIB_API void CkSetDataOutputFrequencyRatio(int ratio) {
  atBoundary([&] {
    // A refused ratio leaves the earlier one in force. The smallest ratio accepted is 1.
    if (ratio <= 0) {
      setLastError(kErrNotPositive);
      return;
    }
    if (ManagerSwitches* s = switches()) s->outputFrequencyRatio = ratio;
  });
}

// Without a manager the answer is 1 rather than 0, because 0 is a ratio that the setter refuses.
CKLIB_API int CkGetDataOutputFrequencyRatio(void) {
  return atBoundary<int>(
      0, [&]() -> int { return readSwitch(&ManagerSwitches::outputFrequencyRatio, 1); });
}

CKLIB_API void CkSetCalculatedQuaternionDataType(int type) {
  atBoundary([&] {
    // Types 0 to 4 are accepted. For -1 or 5 the error is set and the previous type stays.
    if (type < 0 || type > 4) {
      setLastError(kErrUnknownType);
      return;
    }
    if (ManagerSwitches* s = switches()) s->calculatedQuaternionType = type;
  });
}

CKLIB_API void CkSetCalculatedAccelerationDataType(int type) {
  atBoundary([&] {
    if (type < 0 || type > 1) {
      setLastError(kErrUnknownType);
      return;
    }
    if (ManagerSwitches* s = switches()) s->calculatedAccelerationType = type;
  });
}

CKLIB_API void CkSetCalculatedGyroDataType(int type) {
  atBoundary([&] {
    if (type < 0 || type > 1) {
      setLastError(kErrUnknownType);
      return;
    }
    if (ManagerSwitches* s = switches()) s->calculatedGyroType = type;
  });
}

CKLIB_API void CkEnableGolfCue(unsigned) {
  atBoundary([&] { setLastError(kErrNotImplemented); });
}

CKLIB_API void CkRegisterBvhDataBoardcastHandle(void* userData, BvhDataCallback callback) {
  atBoundary([&] { registerCallback(&ManagerCallbacks::bvhData, userData, callback); });
}

CKLIB_API void CkRegisterCalculatedDataBoardcastHandle(void* userData,
                                                       CalculatedDataCallback callback) {
  atBoundary([&] { registerCallback(&ManagerCallbacks::calculatedData, userData, callback); });
}

CKLIB_API void CkRegisterContactDataCallback(void* userData, ContactDataCallback callback) {
  atBoundary([&] { registerCallback(&ManagerCallbacks::contactData, userData, callback); });
}

CKLIB_API void CkRegisterPropDataCallbackHandle(void* userData, PropDataCallback callback) {
  atBoundary([&] { registerCallback(&ManagerCallbacks::propData, userData, callback); });
}

CKLIB_API void CkRegisterBufferedSensorDataCallbackHandle(void* userData,
                                                          BufferedSensorDataCallback callback) {
  atBoundary([&] { registerCallback(&ManagerCallbacks::bufferedSensorData, userData, callback); });
}

CKLIB_API void CkRegisterBodyCenterMassCallback(void* userData, BodyCenterMassCallback callback) {
  atBoundary([&] { registerCallback(&ManagerCallbacks::centreOfMass, userData, callback); });
}

CKLIB_API void CkRegisterBodySwingVectorCallback(void* userData, BodySwingVectorCallback callback) {
  atBoundary([&] { registerCallback(&ManagerCallbacks::bodySwing, userData, callback); });
}

CKLIB_API void CkRegisterActionRecognitionStringDataBoardcastHandle(
    void* userData, ActionRecognitionCallback callback) {
  atBoundary([&] { registerCallback(&ManagerCallbacks::actionRecognition, userData, callback); });
}

CKLIB_API void CkSetBvhDataFormat(int withDisplacement, int rotationOrder) {
  atBoundary([&] {
    const ExportHold hold;
    // The order is checked before the manager is looked up, so an invalid one is refused with
    // nothing changed. The displacement flag is passed on as it came.
    if (!isValidRotationOrder(rotationOrder)) {
      setLastError(kErrUnknownType);
      return;
    }
    if (MultiAvatarManager* manager = requireManager()) {
      manager->SetBvhFormat(withDisplacement, rotationOrder);
    }
  });
}

CKLIB_API void CkSetBvhDataWithReference(int flag) {
  atBoundary([&] {
    const ExportHold hold;
    if (MultiAvatarManager* manager = requireManager()) {
      // The switch is written first because ConfigureBvhPackets() takes no arguments and can only
      // learn of the new value from the manager. Swapping the two lines would configure the
      // packets with the old flag.
      manager->Switches().bvhWithReference = flag;
      manager->ConfigureBvhPackets();
    }
  });
}

CKLIB_API void CkCompatibleOldBvhHeaderStruct(int flag) {
  atBoundary([&] {
    const ExportHold hold;
    if (MultiAvatarManager* manager = requireManager()) {
      // Needs the same order as in CkSetBvhDataWithReference: first the switch, then the packets.
      manager->Switches().oldBvhHeaderLayout = flag;
      manager->ConfigureBvhPackets();
    }
  });
}

CKLIB_API void CkUpdateBvhHeader(int avatar) {
  atBoundary([&] {
    const ExportHold hold;
    // The global manager is used without a check of its own, relying on requireAvatar to return an
    // avatar only when a manager exists.
    if (Avatar* a = requireAvatar(avatar)) g_manager->ApplyBvhFormat(*a);
  });
}

CKLIB_API const char* CkGetBvhInheritanceTxt(int avatar) {
  return atBoundary<const char*>(nullptr, [&]() -> const char* {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    return a != nullptr
               ? handOutText(HandedOut::kHierarchyText, avatar, a->Outputs().HierarchyText())
               : nullptr;
  });
}

CKLIB_API int CkGetBVHBoneInfo(int avatar, unsigned order, BvhBoneInfo* out) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    // With 167 bones, order 166 passes and 167 is refused, which also keeps the cast to int below
    // in range. An order that passes but has no joint in this skeleton gets kErrBvhOrder instead,
    // so the two failures can be told apart.
    if (order > static_cast<unsigned>(kBoneCount - 1)) return setLastError(kErrBoneIndex);
    if (out == nullptr) return setLastError(kErrInvalidPointer);
    const BvhJointNode* joint =
        FindBvhJointByOrder(a->Outputs().Skeleton(), static_cast<int>(order));
    if (joint == nullptr) return setLastError(kErrBvhOrder);
    out->bone = joint->bone;
    // Clears the whole field, so that the bytes behind a short name are zero and not what the
    // caller's memory held before. The snprintf that follows cuts a long name to fit and still
    // ends it with a zero.
    std::memset(out->name, 0, sizeof out->name);
    std::snprintf(out->name, sizeof out->name, "%s", joint->name);
    out->length = joint->length;
    return 0;
  });
}

CKLIB_API const float* CkGetTPosBoneOffset(int avatar, int* count) {
  return atBoundary<const float*>(nullptr, [&]() -> const float* {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return nullptr;
    // Counts floats, not offsets: 21 offsets would give 63. The count pointer is optional, and it
    // is left untouched when the avatar is not found.
    const int floats = a->Outputs().TPoseOffsetCount() * 3;
    if (count != nullptr) *count = floats;
    // Reads the array of vectors as one flat run of floats starting at the first x. That holds
    // only while a vector is exactly three floats without padding, which the assertion at the top
    // enforces. Element 0 is addressed, so there must be at least one offset.
    return handOutFloats(HandedOut::kTPoseOffsets, avatar, &a->Outputs().TPoseOffsets()[0].x(),
                         static_cast<std::size_t>(floats));
  });
}

CKLIB_API void CkEnableFootLock(int flag) {
  atBoundary([&] { setSwitch(&ManagerSwitches::footLock, onOff(flag)); });
}

CKLIB_API int CkIsEnabledFootLock(void) {
  return atBoundary<int>(0, [&]() -> int { return readSwitch(&ManagerSwitches::footLock, 0); });
}

CKLIB_API void CkEnableFingerAntiJoint(int flag) {
  atBoundary([&] { setSwitch(&ManagerSwitches::fingerAntiJoint, onOff(flag)); });
}

CKLIB_API int CkIsEnableFingerAntiJoint(void) {
  return atBoundary<int>(0,
                         [&]() -> int { return readSwitch(&ManagerSwitches::fingerAntiJoint, 0); });
}

// The mode is stored without onOff, so the matching query can return values other than 0 and 1.
// Test its result against 0, not against 1.
CKLIB_API void CkEnableGameModeForFingers(int mode) {
  atBoundary([&] { setSwitch(&ManagerSwitches::fingerGameMode, mode); });
}

CKLIB_API int CkIsEnableGameModeForFingers(void) {
  return atBoundary<int>(0,
                         [&]() -> int { return readSwitch(&ManagerSwitches::fingerGameMode, 0); });
}

}  // extern "C"

// BVH converter settings
extern "C" {

CKLIB_API int CkConvertCalc2Bvh(int avatar, const void* record) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (record == nullptr) return setLastError(kErrInvalidPointer);
    // 167 segment records of six doubles, then 167 quaternions; the first 21 segments are used.
    const auto* segments = static_cast<const double(*)[6]>(record);
    // The quaternions begin 167 × 6 × 8 = 8016 bytes into the record, the same offset that
    // CalculatedData has for its own. An untyped pointer carries no length, so the caller must
    // provide a buffer that is long enough and aligned for doubles.
    const auto* quaternions = reinterpret_cast<const float(*)[4]>(
        static_cast<const std::uint8_t*>(record) + kBoneCount * 6 * sizeof(double));
    a->Outputs().ConvertCalculatedRecord(segments, quaternions);
    return 0;
  });
}

CKLIB_API int CkEnableBvhMoving(int avatar, int flag) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    a->Outputs().EnableBvhMoving(flag);
    return 0;
  });
}

CKLIB_API void CkSetBvhMovingV(int avatar, float speed) {
  atBoundary([&] {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    // The avatar test comes first and short-circuits, so the error of a missing avatar is not
    // overwritten by one about the number.
    if (a == nullptr || refusedAsNotFinite({speed})) return;
    a->Outputs().SetBvhMovingSpeed(speed);
  });
}

CKLIB_API void CkEnableSpinWithOrigin(int avatar, int flag) {
  atBoundary([&] {
    const ExportHold hold;
    if (Avatar* a = requireAvatar(avatar)) a->Outputs().EnableSpinWithOrigin(flag);
  });
}

CKLIB_API int CkAdjustPosition(int avatar, float x, float y, float z) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    // The helper has already recorded the error, so reading it back yields the right code. All
    // three values are tested before the setter runs, so the position is not changed in part.
    if (refusedAsNotFinite({x, y, z})) return lastErrorCode();
    a->Outputs().SetAdjustPosition(x, y, z);
    return 0;
  });
}

CKLIB_API int CkGetAdjusetPositon(int avatar, float* x, float* y, float* z) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (x == nullptr || y == nullptr || z == nullptr) return setLastError(kErrInvalidPointer);
    // The converter's value is scaled by 100 on its way out, so a stored 0.25 is returned as 25.
    // All three outputs come from this one copy.
    const Eigen::Vector3f adjust = a->Outputs().Converter().GetAdjustPosition();
    *x = adjust.x() * 100.0f;
    *y = adjust.y() * 100.0f;
    *z = adjust.z() * 100.0f;
    return 0;
  });
}

CKLIB_API void CkRotateFaceDirection(int avatar, float degrees) {
  atBoundary([&] {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr || refusedAsNotFinite({degrees})) return;
    // The setter takes radians: 90 degrees becomes about 1.5708. The product is formed in double
    // to keep precision, and the angle is not wrapped here, so 450 degrees is passed on as about
    // 7.854.
    a->Outputs().SetFaceRotation(static_cast<double>(degrees) * kPi / 180.0);
  });
}

// Reverses the conversion of CkRotateFaceDirection, radians back to degrees, and narrows to float
// only at the end. A full round trip can therefore differ in the last digits.
CKLIB_API int CkGetRotateFaceDirection(int avatar, float* degrees) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return lastErrorCode();
    if (degrees == nullptr) return setLastError(kErrInvalidPointer);
    *degrees = static_cast<float>(a->Outputs().Converter().GetFaceRotation() * 180.0 / kPi);
    return 0;
  });
}

}  // extern "C"
