/* Contacts, props, output switches, callbacks and the BVH output. */
#ifndef CKLIB_CK_OUTPUTS_H
#define CKLIB_CK_OUTPUTS_H

#include "ck_types.h"

CKLIB_EXTERN_C_BEGIN

CKLIB_EXTERN_C_END

#endif
