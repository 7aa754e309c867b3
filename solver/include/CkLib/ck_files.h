/* File exports, raw recordings and playback, and the 3D player. */
#ifndef CKLIB_CK_FILES_H
#define CKLIB_CK_FILES_H

#include "ck_solver.h"
#include "ck_types.h"

CKLIB_EXTERN_C_BEGIN

/* 3D player. The factory is the client's tlcore::solver::stage_play::IStageplayFactory object,
   which the player shim Stagelet forwards to. */
CKLIB_API uint64_t CkCreateStageplay(void* factory);
CKLIB_API void CkCloseStageplay(void); /* does not clear the last error */
CKLIB_API void CkStageplayMarkRole(int a, int b);
CKLIB_API void CkStageplayResizeToParent(void);
CKLIB_API void CkEnableStageplayCameraBind(int camera, int role, int flag);
CKLIB_API void CkSetStageplayCameras(int count);
/* When a raw recording was started, by the local clock (8 bytes). */
typedef struct RawRecordTime {
  uint8_t millisecondsDiv4; /* milliseconds / 4, 0..249 */
  uint8_t second;
  uint8_t minute;
  uint8_t hour;
  uint8_t day;   /* 1..31 */
  uint8_t month; /* 1..12 */
  uint16_t year;
} RawRecordTime;

/* One avatar stored in a raw recording (1432 bytes). */
typedef struct RawAvatarInfo {
  char name[32];
  int32_t combinationMode;
  CkVec3 bodyDirection;
  BodyDimensions bodyDimensions;
  int32_t sensorIds[CK_BONE_COUNT];
  int32_t acceleratorTypes[CK_BONE_COUNT];
} RawAvatarInfo;

#pragma pack(push, 1)
/* Summary of a raw recording (44 bytes, packed). */
typedef struct RawFileInfo {
  RawRecordTime recordTime; /* zero for files that store none */
  uint16_t versionMajor;    /* library version of the writer */
  uint16_t versionMinor;
  uint16_t versionBuild;
  uint16_t versionRevision;
  int32_t suitType;
  int32_t frequency; /* Hz */
  int32_t frameCount;
  int32_t duration; /* whole seconds */
  int32_t avatarCount;
  const RawAvatarInfo* avatars; /* avatarCount entries */
} RawFileInfo;
#pragma pack(pop)

/* File exports. Each returns the full path of the new file, or NULL. An existing file is never
   replaced: a name already taken gets a numbered suffix. */
CKLIB_API const char* CkExportBvhData(int avatar); /* the ".bvh" path it will have once stopped */
CKLIB_API void CkStopExportBvhData(int avatar);
CKLIB_API const char* CkExportCalculationData(int avatar);
CKLIB_API void CkStopExportCalculationData(int avatar);
/* A second call while a recording runs finishes that recording and starts a new file. A
   recording that ends before its first packet leaves no file behind. */
CKLIB_API const char* CkExportRawData(void);
CKLIB_API void CkStopExportRawData(void);
CKLIB_API const char* CkExportRawDataTxt(int avatar, int sensorId);
CKLIB_API void CkStopExportRawDataTxt(int avatar);

/* Reads the header of a raw recording. The record stays valid until the next call. */
CKLIB_API const RawFileInfo* CkGetRawFileInfo(const char* path);

/* Progress of raw playback: frames done (or the frame played) of the total. */
typedef void (*ProgressCallback)(void* userData, int done, int total);

/* Raw recordings and their playback (running mode 1). Opening replaces the avatars by those of
 * the file; pre-calculation solves every frame once and starts the paused playback thread. */
CKLIB_API int CkOpenRawDataFile(const char* path);
CKLIB_API void CkCloseRawDataFile(void);
CKLIB_API int CkPreCalculateRawFile(int useFcdFile);
CKLIB_API int CkRawDataPlayStart(void);
CKLIB_API int CkRawDataPlayPause(void);
CKLIB_API int CkRawDataPlayStop(void);
CKLIB_API int CkRawDataPlaySetSpeed(float speed);
CKLIB_API int CkRawDataPlaySetPlayingPosition(int frame);
CKLIB_API int CkRawDataPlayGetPlayingPosition(void);
CKLIB_API int CkRawDataPlayGetTotalFrames(void);
CKLIB_API int CkRawDataPlaySetToNext(void);
CKLIB_API int CkRawDataPlaySetToPrev(void);
CKLIB_API int CkRawDataEnableReversePlay(int flag);
/* Called on the playback thread once per played frame with (frame, total frames). */
CKLIB_API void CkRegisterRawDataPlayingProgressHandle(void* userData, ProgressCallback callback);
/* Called while a raw file is pre-calculated with (frames done, total frames). */
CKLIB_API void CkRegisterRawFileLoadingProgressHandle(void* userData, ProgressCallback callback);

CKLIB_EXTERN_C_END

#endif
