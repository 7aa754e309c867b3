/* File exports, raw recordings and playback, and the 3D player. */
#ifndef CKLIB_CK_FILES_H
#define CKLIB_CK_FILES_H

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

CKLIB_EXTERN_C_END

#endif
