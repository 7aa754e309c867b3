/* Library frame, last error, avatars, sensor binding, suit type, running mode and data input. */
#ifndef CKLIB_CK_LIBRARY_H
#define CKLIB_CK_LIBRARY_H

#include "ck_types.h"

CKLIB_EXTERN_C_BEGIN

/* One decoded sensor sample for CkPushSensorData (32 bytes). */
typedef struct SensorData {
  int32_t sensorId;
  float quaternion[4];     /* w, x, y, z */
  int16_t acceleration[3]; /* raw device units */
  int16_t gyro[3];         /* raw device units */
} SensorData;

/* Library */
CKLIB_API void CkLibInit(void);
CKLIB_API void CkLibRelease(void);
CKLIB_API int CkGetLastErrorCode(void);
CKLIB_API const char* CkGetLastErrorMessage(void);
/* Packed version: major in bits 0-15, minor 16-31, build 32-47, revision 48-63. */
CKLIB_API uint64_t CkGetLibVersion(void);
CKLIB_API int CkSetDataFolders(const char* appDataFolder, const char* workingFolder);

/* Calls kept for older clients; they only clear the last error. */
CKLIB_API void DisableBvhDataTcpOutput(void);
CKLIB_API void CkEnableBvhDataGlobalDisplacement(void);
CKLIB_API void CkPosTrackStop(void);
CKLIB_API int CkPosTrackStart(void);
CKLIB_API void Ck_TEST_Set_h0(void);

/* Avatars. At most 20 (a raw recording holds no more: error 2), with suit type 0 at most 15 (the
 * 16th would own ids above 255: error 304). CkCreateAvatar is refused (30) while a raw recording
 * runs; CkRemoveAvatar first finishes a running recording, then removes the avatar. */
CKLIB_API int CkCreateAvatar(void);
CKLIB_API int CkRemoveAvatar(int avatar);
CKLIB_API int CkGetAvatarCount(void);
CKLIB_API int CkGetAvatarName(int avatar, char* buffer, int bufferSize);
CKLIB_API int CkSetAvatarName(int avatar, const char* name);

/* Sensor binding */
CKLIB_API int CkBindSensor(int avatar, unsigned bone, int sensorId);
CKLIB_API int CkRemoveSensor(int avatar, unsigned bone);
CKLIB_API int CkResetBoneMapping(int avatar);
CKLIB_API int CkGetSensorId(int avatar, unsigned bone);
CKLIB_API int CkIsBindingSensor(int avatar, unsigned bone);
CKLIB_API int CkGetBoneIndexBySensorId(int avatar, int sensorId);
CKLIB_API const char* CkGetBoneNameBySensorId(int avatar, int sensorId);
CKLIB_API const char* CkGetBoneName(int avatar, unsigned bone);
CKLIB_API int CkCheckSensorBindingMode(int avatar, int mode);
CKLIB_API int CkSetSensorCombinationMode(int avatar, int mode);
CKLIB_API int CkGetSensorCombinationMode(int avatar);
CKLIB_API int CkSetSensorAcceleratorType(int avatar, unsigned bone, unsigned type);
CKLIB_API int CkGetSensorAcceleratorType(int avatar, unsigned bone);

/* Suit type and running mode. Suit type 0 is refused (304) while more than 15 avatars exist. */
CKLIB_API int CkSetSensorSuitType(int type);
CKLIB_API int CkGetSensorSuitType(void);
CKLIB_API void CkSetRunningMode(int mode);
CKLIB_API int CkGetRunningMode(void);

/* Data input */
CKLIB_API void CkPushData(const uint8_t* data, int length);
CKLIB_API void CkPushDataForAvatar(int avatar, const uint8_t* data, int length);
CKLIB_API int CkPushSensorData(int avatar, int frameId, const SensorData* samples, int count);
CKLIB_API int CkCalcCurrentFrame(int avatar);
CKLIB_API int CkGetSensorReceivingStatus(int avatar, float* rates);

/* Device-data parser settings */
CKLIB_API void CkEnableHalfFrequenceCalculationMode(int flag);
CKLIB_API void CkEnableLostDataFitting(int flag);
CKLIB_API int CkEnableMagneticImmune(int avatar, int level);

CKLIB_EXTERN_C_END

#endif
