/* Solver parameters, calibration and body queries. */
#ifndef CKLIB_CK_SOLVER_H
#define CKLIB_CK_SOLVER_H

#include "ck_types.h"

CKLIB_EXTERN_C_BEGIN

CKLIB_EXTERN_C_END

#endif
