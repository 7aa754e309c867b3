/*
 * Stagelet: the player API of the 3D view. Every function takes the player factory object
 * (tlcore::solver::stage_play::IStageplayFactory*) as "obj"; a null obj makes the call do nothing
 * and return null or 0. Calls that carry data are forwarded to the factory, the others are empty.
 */
#ifndef STAGELET_STAGELET_H
#define STAGELET_STAGELET_H

#include "stagelet/stageplay_records.h"

#if defined(__GNUC__)
#define STAGELET_API __attribute__((visibility("default")))
#else
#define STAGELET_API
#endif

extern "C" {

/* Returns obj when its Create accepts (roles, flag, reserved), else null. */
STAGELET_API void* KStageplayCreate(void* obj, unsigned roles, unsigned flag, unsigned reserved);
STAGELET_API void KStageplayDestroy(void* obj, unsigned a, unsigned b, unsigned c);
STAGELET_API void KStageplaySetRolesNumber(unsigned count, void* obj);
STAGELET_API int KStageplaySetHeaderText(const char* bvhHeaderText, unsigned role, void* obj);
STAGELET_API void KStageplayFlushFrame(const Commora::BVH_FRAME* frame, unsigned role, void* obj);
STAGELET_API void KStageplayLightenJoins(const int* joints, unsigned count, unsigned role,
                                         void* obj);
STAGELET_API void KStageplayPutGravity(const Commora::BVH_POSITION* point, unsigned role,
                                       void* obj);
STAGELET_API int KStageplaySetHeader(const void* header, unsigned size, void* obj);
/* Spelled with a capital L in "PLay", as the player API has always named it. */
STAGELET_API void KStagePLayStickContact(const Commora::BVH_STICKCONTACT* contacts, unsigned count,
                                         unsigned role, void* obj);

/* Kept for the player API; they do nothing. */
STAGELET_API int KStageplayGetCameraShowFlag(unsigned camera, void* obj);
STAGELET_API int KStageplayNewRole(void* obj);
STAGELET_API void KStageplayAutoResize(void* obj);
STAGELET_API void KStageplayBindCameraForRole(unsigned camera, int roleOrMinus1, void* obj);
STAGELET_API void KStageplayMarkRole(unsigned a, unsigned b, void* obj);
STAGELET_API void KStageplaySetBackgroundColor(unsigned colour, void* obj);
STAGELET_API void KStageplaySetCameraShowFlag(unsigned camera, int flag, void* obj);
STAGELET_API void KStageplaySetCameras(unsigned count, void* obj);
STAGELET_API void KStageplaySetFloorColors(unsigned colour1, unsigned colour2, void* obj);

}  // extern "C"

#endif
