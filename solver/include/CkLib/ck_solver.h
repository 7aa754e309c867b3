/* Solver parameters, calibration and body queries. */
#ifndef CKLIB_CK_SOLVER_H
#define CKLIB_CK_SOLVER_H

#include "ck_types.h"

CKLIB_EXTERN_C_BEGIN

/* Twelve body lengths in metres, in this order (48 bytes). */
typedef struct BodyDimensions {
  float head;
  float neck;
  float body; /* the hip segment and the four spine segments together */
  float shoulderWidth;
  float upperArm;
  float forearm;
  float palm;
  float hipWidth;
  float upperLeg;
  float lowerLeg;
  float heelHeight;
  float footLength;
} BodyDimensions;

/* The solver's tunable parameters (120 bytes, little-endian, fields back to back). */
typedef struct KalmanParams {
  float framePeriod;     /* seconds per frame, 1 / frequency */
  float wERR;            /* base noise of the joint velocity rows */
  float aERR;            /* base acceleration noise */
  float alpha;           /* carried; unused */
  float dERR;            /* acceleration-deviation and joint noise scale */
  float gERR;            /* carried; unused */
  float damp;            /* velocity factor of the transition */
  float damp1;           /* factor of the frame period in the position-from-velocity term */
  float c;               /* factor of the joint-constraint correction */
  float g;               /* gravity in g units used by the control input */
  float covarianceStart; /* start value of the covariance */
  int32_t frequency;     /* Hz */
  int32_t stick;         /* carried; unused */
  float tcrrr;           /* ground height offset, metres */
  float tol1;            /* step thresholds */
  float tol2;
  float tol3;
  float atol;   /* acceleration-deviation tolerance, g */
  float vtol;   /* velocity tolerance, m/s */
  float KBodyX; /* position gain applied to the whole body on a contact */
  float kBodyV; /* velocity gain applied to the whole body */
  float kFeetX; /* position gain of the contact part itself */
  float kFeetV; /* velocity gain of the contact part itself */
  float kFeetZ; /* extra factor of a foot's depth correction */
  float hipContactHeight;
  float comAccThreshold; /* centre-of-mass reading above which a contact is forced, g */
  int32_t forcedContact;
  int32_t feetContacts;
  int32_t handContacts;
  int32_t hipContact;
} KalmanParams;

/* The solver's accumulated state, as stored in raw recordings (21904 bytes, unaligned fields). */
#define CK_INTEGRAL_STATE_SIZE 21904
typedef struct IntegralState {
  uint8_t bytes[CK_INTEGRAL_STATE_SIZE];
} IntegralState;

/* One avatar's calibration: the body model's results with the avatar's name and body dimensions
 * (6152 bytes, little-endian, fields back to back). */
typedef struct CalibrationData {
  int32_t avatarIndex;
  char avatarName[64];
  BodyDimensions bodyDimensions;
  CkVec3 bodyForward;
  CkVec3 bodyLeft;
  CkVec3 primaryDirections[CK_BONE_COUNT];   /* per bone, in the sensor's own frame */
  CkVec3 secondaryDirections[CK_BONE_COUNT]; /* per bone, in the sensor's own frame */
  CkVec3 tPoseAccelerations[CK_BONE_COUNT];  /* per bone, mean T-pose reading in the world frame */
} CalibrationData;

/* One row of the standard bone table with its length under the default body dimensions
 * (68 bytes). */
typedef struct StandardBoneEntry {
  int32_t index;
  char name[60];
  float defaultLength; /* metres */
} StandardBoneEntry;

/* Body measurements and queries. Dimensions that are not above 0 and at most 3 m (or not finite)
 * are refused with error 22, as the calibration file and raw recordings refuse them. */
CKLIB_API int CkSetBoneDimensions(int avatar, const BodyDimensions* dims);
/* The dimensions as the solver's bone split gives them back. */
CKLIB_API int CkGetBoneDimensions(int avatar, BodyDimensions* out);
/* Metres; 0 with error 404 for a bone outside the skeleton or a prop slot without a sensor. The
 * feet read their length divided by 0.3. */
CKLIB_API float CkGetBoneLength(int avatar, unsigned bone);
/* The 167 bones with their lengths under the default body dimensions; one table that every call
 * rewrites. */
CKLIB_API const StandardBoneEntry* CkGetStandardBoneTable(void);
CKLIB_API float CkGetHeelHeight(int avatar);
CKLIB_API float CkGetHipHeight(int avatar);
CKLIB_API float CkGetHipWidth(int avatar);
CKLIB_API float CkGetShoulderWidth(int avatar);
/* The body's forward direction (both calls) and left direction; (0, 1, 0) and (1, 0, 0) before
 * any calibration. */
CKLIB_API CkVec3 CkGetBodyDirection(int avatar);
CKLIB_API CkVec3 CkGetCalibratedBodyDirection(int avatar);
CKLIB_API CkVec3 CkGetCalibratedBodyLeftDirection(int avatar);
/* The two angles (degrees) last given to CkRotateModel. */
CKLIB_API int CkGetPitchAndRoll(int avatar, float* pitch, float* roll);

/* Copy of the last solved frame (14696 bytes). */
typedef struct CalculatedData {
  double state[126];      /* per segment 0..20: position x y depth, velocity x y depth */
  uint8_t reserved[7008]; /* not written */
  float globalQuaternions[CK_BONE_COUNT][4];
  float globalAccelerations[CK_BONE_COUNT][3];
  float globalAngularRates[CK_BONE_COUNT][3];
} CalculatedData;

/* The ten sole points of each foot in the last frame and the index of the one in contact
 * (248 bytes). */
typedef struct FeetPoints {
  float leftFootPoints[10][3];
  int32_t leftFootContactPoint;
  float rightFootPoints[10][3];
  int32_t rightFootContactPoint;
} FeetPoints;

/* Calibration: pose 0 T pose, 1 A pose, 2 S pose (knees bent), 3 head against the upper back. */
CKLIB_API int CkCanCalibratePose(int avatar, int pose);
CKLIB_API int CkCalibrateAvatar(int avatar, int pose);
CKLIB_API int CkResetCalibrationSteps(int avatar);
/* CkCalibrateAvatar for every avatar; the result of the last one. */
CKLIB_API int CkCalibrateAllAvatars(int pose);
/* Applies the file "Calibration_AvatarNN.dat" of the app data folder: error 6 when it is
 * missing, 16 when it is not a sound calibration file. */
CKLIB_API int CkLoadCalibrationData(int avatar);
CKLIB_API int CkGetCalibrationData(int avatar, CalibrationData* out);
/* Applies the record to the named avatar (the record's own index is not read). */
CKLIB_API int CkSetCalibrationData(int avatar, const CalibrationData* in);
/* Tilts the calibrated legs forward (a) and sideways (b), in degrees; nothing while uncalibrated.
 */
CKLIB_API void CkRotateModel(int avatar, float a, float b);

/* Queries of the last solved frame. */
CKLIB_API int CkGetCalculatedData(int avatar, CalculatedData* out);
/* 167 entries of 32 bytes (a SensorData each) with the samples of every bound bone held in a
 * saved solver state; unbound bones get sensor id 0 and zeros. */
CKLIB_API int CkGetExcessFrameData(int avatar, const IntegralState* state, void* out);
CKLIB_API int CkGetFeetPoints(int avatar, FeetPoints* out);
CKLIB_API CkVec3 CkGetBoneMass(int avatar);

/* Window lengths of the smoothing filter, in frames (at most 50 each; values below 1 count as 1).
 */
typedef struct SmoothFactors {
  int32_t otherPosition;
  int32_t otherRotation;
  int32_t rootPosition;
  int32_t feetPosition;
  int32_t rootRotation;
  int32_t feetRotation;
} SmoothFactors;

/* Frequency and the solver's parameter record. A frequency outside 1..1000 Hz (what raw recordings
 * carry) is refused with error 27 and changes nothing; so is a record with a number that is not
 * finite or larger than 1e6. Values that are not finite are refused with error 22 by the other
 * setters (CkSetPDamping, CkSetGroundHeight, CkUpdateXt, CkSetNextFrameIntegralState, ...). */
CKLIB_API void CkSetDataAcquisitionFrequency(int avatar, int hz);
CKLIB_API int CkGetDataAcquisitionFrequency(int avatar);
CKLIB_API int CkSetKalmanParams(int avatar, const KalmanParams* params);
CKLIB_API const KalmanParams* CkGetKalmanParams(int avatar);
CKLIB_API int CkResetKalmanParams(int avatar);
/* Levels 0..1, else error 29 and -1. */
CKLIB_API int CkSetJointStiffness(int avatar, float stiffness);
CKLIB_API int CkSetStepStiffness(int avatar, float stiffness);
CKLIB_API int CkSetStepConstraint(int avatar, float level);
CKLIB_API int CkGetStiffnessPercent(int avatar, float* joint, float* step, float* constraint);
CKLIB_API void CkSetPDamping(int avatar, float value);
CKLIB_API float CkGetPDamping(int avatar);
CKLIB_API void CkSetSpineSmoothFactors(int avatar, float a, float b);
CKLIB_API void CkSetGroundHeight(int avatar, float height);
CKLIB_API float CkGetGroundHeight(int avatar);
CKLIB_API void CkEnableClimbContact(int avatar, int flag);
CKLIB_API void CkResetClimbContact(int avatar);

/* Smoothing filter; switched and read only while raw files are processed (running mode 1), else
 * error 30. */
CKLIB_API int CkSetSmoothFactor(int avatar, const SmoothFactors* factors);
CKLIB_API int CkGetSmoothFactor(int avatar, SmoothFactors* out);
CKLIB_API int CkEnableSmoothFilter(int avatar, int flag);
CKLIB_API int CkIsSmoothFilterEnabled(int avatar);

/* The solver's accumulated state. */
CKLIB_API int CkClearIntegralState(int avatar);
CKLIB_API int CkSetNextFrameIntegralState(int avatar, const IntegralState* state);
CKLIB_API int CkGetPrevFrameIntegralState(int avatar);
CKLIB_API int CkSetCurIntegralStateVersion(int avatar, int version);
CKLIB_API int CkGetCurIntegralStateVersion(int avatar);
/* 126 values: per segment 0..20 position x y depth, velocity x y depth. */
CKLIB_API void CkUpdateXt(int avatar, const float xt[126]);
/* The position correction the contacts applied to segment 0..20 in the last frame. */
CKLIB_API int CkGetBoneDisplacementError(int avatar, unsigned segment, float out[3]);
/* Moves the hips back to the origin. */
CKLIB_API int CkZeroOutPosition(int avatar);
CKLIB_API void CkZeroOutAllAvatar(void);
CKLIB_API void CkPosTrackCalibrate(void);

CKLIB_EXTERN_C_END

#endif
