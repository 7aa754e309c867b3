// The process-wide last-error record of the C interface and its table of codes and messages.
#pragma once

#include <cstdint>

namespace ck {

// Error codes of the last-error table that the library's own code sets.
enum ErrorCode : int {
  kErrNone = 0,
  kErrRawAvatarCount = 2,
  kErrAllocation = 3,
  kErrThreadStart = 5,
  kErrCalibrationFileMissing = 6,
  kErrOpenFile = 7,
  kErrUnknownRotateOrder = 8,
  kErrFcdFormat = 9,
  kErrRewindFile = 10,
  kErrLoadNoMemory = 11,
  kErrNotCalibrationFile = 16,
  kErrOpenFcd = 19,
  kErrIndexOutOfRange = 20,
  kErrIncorrectBoneIndex = 21,
  kErrUnknownType = 22,
  kErrNotImplemented = 23,
  kErrIllegalFolders = 24,
  kErrBufferTooSmall = 25,
  kErrInvalidPointer = 26,
  kErrNotPositive = 27,
  kErrOutOfRange = 29,
  kErrRunningMode = 30,
  kErrNoRawFile = 31,
  kErrNullParameter = 32,
  kErrCreateStageplay = 100,
  kErrFrameCount = 101,
  kErrNotRawFile = 102,
  kErrNoRawData = 103,
  kErrReadData = 104,
  kErrTooManyAvatars = 105,
  kErrPlayRaw = 106,
  kErrWrongFrameCount = 107,
  kErrRunningModeFailed = 108,
  kErrRawEmpty = 109,
  kErrBindingMode = 300,
  kErrUnsupportedMode = 301,
  kErrNoSensorBound = 302,
  kErrSensorNotBound = 303,
  kErrSensorIdRange = 304,
  kErrBoneRange = 400,
  kErrBoneLength = 401,
  kErrBvhOrder = 402,
  kErrParentMissing = 403,
  kErrNoBoneLength = 404,
  kErrAvatarIndex = 500,
  kErrNoAvatarForData = 501,
  kErrSensorNotOfAvatar = 502,
  kErrAvatarNameTooLong = 503,
  kErrBoneIndex = 504,
  kErrCalibrationPose = 601,
  kErrContactCallback = 700,
  kErrFrameIndex = 701,
  kErrLevel = 702,
  kErrFrameOrder = 703,
  kErrContactEditRealtime = 704,
  kErrContactEditMode = 705,
  kErrNotSupported = 800,
};

// Resets code, system code and message ("" rather than the text of code 0); errno is set to 0
// too, so that a system-code suffix only ever names a failure that happened after the clear.
void clearLastError();

// Records code, the current errno as system code and the table message; returns code.
int setLastError(int code);

int lastErrorCode();
// The message buffer itself; valid for the life of the process.
const char* lastErrorMessage();
std::uint32_t lastSystemErrorCode();

// The message of the first table row with this code, or "No this error information.".
const char* errorTableMessage(int code);

}  // namespace ck
