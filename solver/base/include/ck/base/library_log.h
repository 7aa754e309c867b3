// The library's one logging hook: its diagnostic lines (plug-ins loaded or refused, and the
// developer's lines below) go to stderr unless a sink is installed; the tests install one to keep
// quiet and to see what was logged.
#pragma once

namespace ck {

// Receives one finished line without its line break.
using LogSink = void (*)(const char* line);

// Installs a sink (null restores stderr) and returns the previous one.
LogSink setLogSink(LogSink sink);

// Formats one line as printf does; lines longer than 1023 characters are cut.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line for a developer watching the library (the debugger output of other systems): logged as
// logLine logs, but only while the environment variable CKLIB_DEBUG_OUTPUT is set, so that
// client programs stay quiet.
void logDebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ck
