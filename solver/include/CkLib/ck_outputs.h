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

/* Finishes a frame announced by the calculated-notify callback: BVH channel values, BVH data
 * callback every ratio-th frame, BVH file export. 500 for an unknown avatar. */
CKLIB_API int CkPostProcess(int avatar, int frameIndex);

CKLIB_EXTERN_C_END

#endif
