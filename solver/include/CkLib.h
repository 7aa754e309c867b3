/*
 * CkLib: the motion-solver library of Tellur Kinode.
 *
 * A C interface over a list of avatars (actors). The client pushes the byte stream of a suit of
 * inertial sensors; the library cuts it into packets, routes each packet to the avatar that owns
 * the sensor, solves every complete frame into the pose of a 167-bone skeleton and hands the
 * results back through registered callbacks.
 *
 * Every call except those named in the family headers first clears a process-wide last-error
 * record; a failure sets a code there (read with CkGetLastErrorCode / CkGetLastErrorMessage) and
 * returns the fail value given for the call.
 */
#ifndef CKLIB_H
#define CKLIB_H

#include "CkLib/ck_types.h"
#include "CkLib/ck_library.h"
#include "CkLib/ck_solver.h"
#include "CkLib/ck_outputs.h"
#include "CkLib/ck_files.h"

#endif
