/* Contacts, props, output switches, callbacks and the BVH output. */
#ifndef CKLIB_CK_OUTPUTS_H
#define CKLIB_CK_OUTPUTS_H

#include "ck_types.h"

CKLIB_EXTERN_C_BEGIN

/* A prop's measured installation (48 bytes): point a is the prop position (metres), the distance
 * from b to c its length; the last three floats are not used. */
typedef struct PropPosition {
  CkVec3 a;
  CkVec3 b;
  CkVec3 c;
  float unused[3];
} PropPosition;

#pragma pack(push, 1)

/* Header of a BVH data frame (64 bytes); the floats follow at header + 64: the 6 reference floats
   first when withReference is 1, then the channel values of one frame in hierarchy order. */
typedef struct _tagBVH_PIPE_DATA_FRAME {
  uint16_t beginToken; /* 0xDDFF */
  uint32_t version;    /* 0x01010000 */
  uint16_t dataCount;  /* floats after the header, reference block included */
  uint8_t withDisplacement;
  uint8_t withReference;
  int32_t avatarIndex;
  char avatarName[32];
  int32_t frameIndex;
  int32_t rotationOrder; /* 0..5 */
  uint8_t reserved[8];
  uint16_t endToken; /* 0xEEFF */
} BvhDataFrameHeader;

/* The older BVH data frame header (64 bytes), sent while CkCompatibleOldBvhHeaderStruct (1). */
typedef struct _tagBVH_PIPE_DATA_FRAME_OLD {
  uint16_t beginToken; /* 0xDDFF */
  uint32_t version;    /* 0x01000003 */
  uint32_t dataCount;
  uint32_t withDisplacement;
  uint32_t withReference;
  int32_t avatarIndex;
  char avatarName[32];
  float reserved;
  int32_t frameIndex;
  uint16_t endToken; /* 0xEEFF */
} BvhDataFrameOldHeader;

/* Header of a calculation data frame (64 bytes); 16 floats per output bone follow (position,
   velocity, quaternion w x y z, acceleration, angular velocity), with the left- and right-foot
   contact floats right after bone 20. */
typedef struct _tagQVX_PIPE_DATA_FRAME {
  uint16_t beginToken; /* 0x88FF */
  uint32_t version;    /* 0x01000003 */
  uint32_t dataCount;  /* floats after the header */
  int32_t avatarIndex;
  char avatarName[32];
  int32_t frameIndex;
  uint8_t reserved[12];
  uint16_t endToken; /* 0x99FF */
} CalcDataFrameHeader;

#pragma pack(pop)

/* Contact state of one solved frame (64 bytes): for the bones 0, 3, 6, 10 and 14 in this order,
   the bone index, whether the user edited its contact and whether it is in contact. */
typedef struct ContactData {
  int32_t frameIndex;
  struct {
    int32_t bone;
    int32_t edited;
    int32_t contact;
  } contacts[5];
} ContactData;

/* One prop with a sensor in one solved frame (112 bytes). */
typedef struct PropData {
  int32_t frameIndex;
  int32_t bone; /* 160..166 */
  int32_t sensorId;
  float quaternion[4]; /* w, x, y, z */
  float acceleration[3];
  float angularVelocity[3];
  float parentPosition[3]; /* cm */
  float position[3];       /* cm */
  float rotation[3];       /* degrees */
  float trackedPosition[3];
  float trackedVelocity[3];
} PropData;

/* A joint of an avatar's BVH skeleton (CkGetBVHBoneInfo). */
typedef struct BvhBoneInfo {
  int32_t bone;
  char name[60];
  float length; /* metres */
} BvhBoneInfo;

/* Callbacks. Each is registered with its user data, which comes back as the first argument;
 * registering replaces the previous pair and a null function switches the callback off. They run
 * on the thread that made the frame and must not push data or call back into the solving path. */

/* Every sample decoded from a device packet of a bound sensor: quaternion w x y z, acceleration
 * in g, angular rate in rad/s. Not called for CkPushSensorData. */
typedef void (*RawSensorDataCallback)(void* userData, int sensorId, const float quaternion[4],
                                      const float acceleration[3], const float gyro[3]);
/* Progress 0..1 of a pose calibration. */
typedef void (*CalibrationProgressCallback)(void* userData, int avatar, int pose, float progress);
/* While registered, every solved frame stops after the calculation data and is announced here;
 * the client finishes it with CkPostProcess. */
typedef void (*CalculatedNotifyCallback)(void* userData, int avatar, int frameIndex);
/* Short texts: centre of mass, body swing, recognised actions. */
typedef void (*BodyCenterMassCallback)(void* userData, int avatar, const char* text);
typedef void (*BodySwingVectorCallback)(void* userData, int avatar, const char* text);
typedef void (*ActionRecognitionCallback)(void* userData, int avatar, const char* text);

CKLIB_API void CkRegisterRawSensorDataCallback(void* userData, RawSensorDataCallback callback);
CKLIB_API void CkRegisterCalibrationProgressHandle(void* userData,
                                                   CalibrationProgressCallback callback);
CKLIB_API void RegisterCalculatedNotifyCallback(void* userData, CalculatedNotifyCallback callback);

/* Contacts of the live solver: bones 0, 3, 6, 10 and 14, any other bone: error 21. */
CKLIB_API void CkSetNextFrameContactState(int avatar, int contactBone, int state);
CKLIB_API int CkGetPrevFrameContactState(int avatar, int contactBone);

/* Finishes a frame announced by the calculated-notify callback: BVH channel values, BVH data
 * callback every ratio-th frame, BVH file export. 500 for an unknown avatar. */
CKLIB_API int CkPostProcess(int avatar, int frameIndex);
/* A prop slot's sensor, the bone it hangs from and its name (40 bytes). */
typedef struct PropInfo {
  int32_t sensorId;
  int32_t parentBone;
  char name[32];
} PropInfo;

/* Data frames and records; the library owns what they point to, valid during the call only. */
typedef void (*BvhDataCallback)(void* userData, int avatar, const void* header, const float* data);
typedef void (*CalculatedDataCallback)(void* userData, int avatar, const void* header,
                                       const float* data);
typedef void (*ContactDataCallback)(void* userData, int avatar, const ContactData* contacts);
typedef void (*PropDataCallback)(void* userData, int avatar, const PropData* prop);
typedef void (*BufferedSensorDataCallback)(void* userData, int avatar, const void* record);

/* Contact state of the live solver */
CKLIB_API int CkGetContactData(int avatar, ContactData* out);

/* Contact editing of a pre-calculated raw recording's stored frames (running mode 1, avatars in
 * the full-body or lower-body mode). The edit exports return the last error code after the call
 * (0 = done) and rewrite the recording's ".fcd" file after a successful edit. Contact bones are
 * 0 (Hips), 3, 6 (feet), 10, 14 (hands). */
CKLIB_API int CkEditContact(int avatar, int frame, int contactBone, int state);
CKLIB_API int CkBatchEditContact(int avatar, int startFrame, int endFrame, int contactBone,
                                 int state);
CKLIB_API int CkResetContactEditStatus(int avatar, int frame, int contactBone);
CKLIB_API int CkBatchResetContactEditStatus(int avatar, int startFrame, int endFrame,
                                            int contactBone);
/* Drops every edit of every avatar, re-solves all stored frames and deletes the ".fcd" file. */
CKLIB_API int CkResetContactEidt(void);
/* Re-solves frames start..end of an avatar without their edits, with contact debouncing. */
CKLIB_API int CkCalculateFrames(int avatar, int startFrame, int endFrame);
CKLIB_API int CkGetContactStatus(int avatar, int frame, int contactBone, int* state);
/* Frames (0..10, default 2) by which a foot contact ending inside a re-solved range is cut. */
CKLIB_API void CkSetFeetContactOptimizationLevel(unsigned level);
CKLIB_API int CkGetFeetContactOptimizationLevel(void);
CKLIB_API int Ck_TEST_FeetConstraintOptimization(int avatar, int level);

/* Props: slots 0..6 are bones 160..166. */
CKLIB_API int CkPropBindSensor(int avatar, int prop, int sensorId);
CKLIB_API int CkPropRemoveSensor(int avatar, int prop);
CKLIB_API int CkPropGetInfo(int avatar, int prop, PropInfo* out);
CKLIB_API int CkPropSetInfo(int avatar, int prop, const PropInfo* info);
CKLIB_API int CkPropSetParent(int avatar, int prop, int parentBone);
CKLIB_API int CkPropGetInstallationPosition(int avatar, int prop, PropPosition* out);
CKLIB_API int CkPropSetInstallationPosition(int avatar, int prop, const PropPosition* position);
CKLIB_API int CkPropHandleNodeAsBVHPart(int avatar, int prop, int flag);

/* Output switches */
CKLIB_API void CkEnableBvhDataBoardcast(int flag);
CKLIB_API void CkEnableCalculationDataBoardcast(int flag);
CKLIB_API void CkEnableBodyCenterMassDataBoardcast(int flag);
CKLIB_API void CkEnableActionRecognition(int flag);
CKLIB_API void CkEnableRendering(int flag);
CKLIB_API void CkEnableMassShowing(int avatar, int flag);
CKLIB_API void CkSetDataOutputFrequencyRatio(int ratio);
CKLIB_API int CkGetDataOutputFrequencyRatio(void);
CKLIB_API void CkSetCalculatedQuaternionDataType(int type);
CKLIB_API void CkSetCalculatedAccelerationDataType(int type);
CKLIB_API void CkSetCalculatedGyroDataType(int type);
CKLIB_API void CkEnableGolfCue(unsigned flag);

/* Callback registration; a null function switches the callback off. */
CKLIB_API void CkRegisterBvhDataBoardcastHandle(void* userData, BvhDataCallback callback);
CKLIB_API void CkRegisterCalculatedDataBoardcastHandle(void* userData,
                                                       CalculatedDataCallback callback);
CKLIB_API void CkRegisterContactDataCallback(void* userData, ContactDataCallback callback);
CKLIB_API void CkRegisterPropDataCallbackHandle(void* userData, PropDataCallback callback);
CKLIB_API void CkRegisterBufferedSensorDataCallbackHandle(void* userData,
                                                          BufferedSensorDataCallback callback);
CKLIB_API void CkRegisterBodyCenterMassCallback(void* userData, BodyCenterMassCallback callback);
CKLIB_API void CkRegisterBodySwingVectorCallback(void* userData, BodySwingVectorCallback callback);
CKLIB_API void CkRegisterActionRecognitionStringDataBoardcastHandle(
    void* userData, ActionRecognitionCallback callback);

/* BVH output */
CKLIB_API void CkSetBvhDataFormat(int withDisplacement, int rotationOrder);
CKLIB_API void CkSetBvhDataWithReference(int flag);
CKLIB_API void CkCompatibleOldBvhHeaderStruct(int flag);
CKLIB_API void CkUpdateBvhHeader(int avatar);
/* The hierarchy text of the avatar's skeleton; valid until that avatar's skeleton changes (BVH
   format, body dimensions, props) or the avatar is removed. */
CKLIB_API const char* CkGetBvhInheritanceTxt(int avatar);
CKLIB_API int CkGetBVHBoneInfo(int avatar, unsigned order, BvhBoneInfo* out);
CKLIB_API const float* CkGetTPosBoneOffset(int avatar, int* count);
/* The BVH converter: a caller's calculated frame (167 segment records of six doubles, then 167
   quaternions w x y z), moving mode, spin with origin, position offset (cm), face rotation. */
CKLIB_API int CkConvertCalc2Bvh(int avatar, const void* record);
CKLIB_API int CkEnableBvhMoving(int avatar, int flag);
CKLIB_API void CkSetBvhMovingV(int avatar, float speed);
CKLIB_API void CkEnableSpinWithOrigin(int avatar, int flag);
CKLIB_API int CkAdjustPosition(int avatar, float x, float y, float z);
CKLIB_API int CkGetAdjusetPositon(int avatar, float* x, float* y, float* z);
CKLIB_API void CkRotateFaceDirection(int avatar, float degrees);
CKLIB_API int CkGetRotateFaceDirection(int avatar, float* degrees);
CKLIB_API void CkEnableFootLock(int flag);
CKLIB_API int CkIsEnabledFootLock(void);
CKLIB_API void CkEnableFingerAntiJoint(int flag);
CKLIB_API int CkIsEnableFingerAntiJoint(void);
CKLIB_API void CkEnableGameModeForFingers(int mode);
CKLIB_API int CkIsEnableGameModeForFingers(void);

CKLIB_EXTERN_C_END

#endif
