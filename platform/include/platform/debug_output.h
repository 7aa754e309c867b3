// Diagnostic text for a developer watching the library (the debugger output of other systems).
#pragma once

namespace platform {

// Written to standard error only when the environment variable CKLIB_DEBUG_OUTPUT is set, so
// that client programs stay quiet.
void debugOutput(const char* text);

}  // namespace platform
