// The process-wide last-error record of the C interface and its table of messages. Only the C
// interface writes it (a check in the tests holds every other layer to that): the code below it
// returns a Status.
#pragma once

#include <cstdint>

#include "ck/base/error_code.h"
#include "ck/base/status.h"

namespace ck {

// Resets code, system code and message ("" rather than the text of code 0); errno is set to 0
// too, so that a system-code suffix only ever names a failure that happened after the clear.
void clearLastError();

// Records code, the current errno as system code and the table message; returns code.
int setLastError(int code);
// Records a status's code with the system code it took where the failure was found; returns the
// code. A successful status records nothing.
int setLastError(const Status& status);

int lastErrorCode();
// The message buffer itself; valid for the life of the process.
const char* lastErrorMessage();
std::uint32_t lastSystemErrorCode();

// The message of the first table row with this code, or "No this error information.".
const char* errorTableMessage(int code);

}  // namespace ck
