/* Basic types and the export macro of CkLib. */
#ifndef CKLIB_CK_TYPES_H
#define CKLIB_CK_TYPES_H

#include <stdint.h>

#if defined(__GNUC__)
#define CKLIB_API __attribute__((visibility("default")))
#else
#define CKLIB_API
#endif

#ifdef __cplusplus
#define CKLIB_EXTERN_C_BEGIN extern "C" {
#define CKLIB_EXTERN_C_END }
#else
#define CKLIB_EXTERN_C_BEGIN
#define CKLIB_EXTERN_C_END
#endif

/* Number of bones in the standard bone table (indices 0..166). */
#define CK_BONE_COUNT 167

typedef struct CkVec3 {
  float x;
  float y;
  float z;
} CkVec3;

#endif
