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
 * returns the fail value given for the call. No exception leaves the library: a call that runs
 * out of memory reports 3 (5 when a thread cannot start), returns its fail value and leaves the
 * state as it was.
 *
 * Threads
 * -------
 * Any call may be made from any thread, also while other threads push data (CkPushData,
 * CkPushDataForAvatar, CkPushSensorData) and raw playback plays. Frames are made under one lock
 * of the library, the frame road lock; every call that reads or changes an avatar or the avatar
 * list holds it for its whole work. A call therefore sees each frame before or after it, never
 * half made, and no call reaches an avatar that another thread has removed. Opening,
 * pre-calculating and closing a raw recording, and leaving running mode 1, join the playback
 * thread outside that lock. Packets pushed while a recording is pre-calculated are dropped.
 * CkLibRelease alone needs the library to itself: no other thread may be inside a call then, and
 * none may call before the next CkLibInit.
 *
 * Callbacks run on the thread that makes the frame (the pushing thread, or the raw playback
 * thread) with the frame road lock held. The lock is re-entrant: a callback may call back into
 * the library on its own thread, for any avatar - every query and setting, CkPostProcess, the
 * starts and stops of the file exports. Inside a frame's callback the calls that would make or
 * re-solve frames, or change the avatar list, the running mode or the open recording, are
 * refused with error 30 (CkPushData and CkPushDataForAvatar drop the bytes): CkPushSensorData,
 * CkCalcCurrentFrame, CkCreateAvatar, CkRemoveAvatar, CkSetRunningMode, CkEditContact and the
 * other contact edits, CkCalculateFrames, CkResetContactEidt, Ck_TEST_FeetConstraintOptimization,
 * CkRawDataPlayStop, CkRawDataPlaySetPlayingPosition, CkRawDataPlaySetToNext,
 * CkRawDataPlaySetToPrev, CkRawDataEnableReversePlay, CkOpenRawDataFile, CkPreCalculateRawFile,
 * CkCloseRawDataFile and CkLibRelease. The playing-progress callback runs on the playback thread
 * outside any frame: there only the calls that stop or start that thread (opening,
 * pre-calculating and closing a recording, CkSetRunningMode, CkLibRelease) are refused. A
 * callback must never wait for another thread that calls the library, which would wait for the
 * lock the callback's thread holds: hand data on through a queue.
 *
 * The last-error record belongs to the process, not to a thread: a thread reads the code right
 * after its own call, and a call on another thread may overwrite it meanwhile.
 *
 * Texts, tables and records handed out by pointer (the paths of the exports,
 * CkGetBvhInheritanceTxt, CkGetTPosBoneOffset, CkGetRawFileInfo, CkGetKalmanParams) are copies
 * kept for the calling thread, valid until the same thread makes the same call again (for the
 * same avatar). The solver's parameter record changes with the setters of any thread, and the
 * contact handling adjusts parts of it from frame to frame: call CkGetKalmanParams again for its
 * current values.
 *
 * Raw recordings and the avatar list: while a raw recording runs, CkCreateAvatar is refused
 * (30) and CkRemoveAvatar first finishes the recording (every frame up to the removal kept),
 * then removes the avatar; a second CkExportRawData finishes the running recording and starts
 * a new file. A recording that ends before its first packet arrived (stopped, finished by a
 * second CkExportRawData or by a removal, or the library released) leaves no file behind: the
 * path CkExportRawData returned then names no file.
 */
#ifndef CKLIB_H
#define CKLIB_H

#include "CkLib/ck_files.h"
#include "CkLib/ck_library.h"
#include "CkLib/ck_outputs.h"
#include "CkLib/ck_solver.h"
#include "CkLib/ck_types.h"

#endif
