/* File exports, raw recordings and playback, and the 3D player. */
#ifndef CKLIB_CK_FILES_H
#define CKLIB_CK_FILES_H

#include "ck_types.h"

CKLIB_EXTERN_C_BEGIN

CKLIB_EXTERN_C_END

#endif
