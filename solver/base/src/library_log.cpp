#include "ck/base/library_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace ck {
namespace {

// Guards g_logSink and the writing of a line, so that lines from several threads never interleave
// and a sink being replaced is not called after setLogSink returns. Any thread may log or set the
// sink. Constant-initialised so that a thread still logging while statics are torn down finds it.
std::mutex g_logMutex;
LogSink g_logSink = nullptr;

void logFormatted(const char* format, va_list arguments) {
  char line[1024];
  std::vsnprintf(line, sizeof line, format, arguments);
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_logSink != nullptr) {
    g_logSink(line);
  } else {
    std::fprintf(stderr, "CkLib: %s\n", line);
  }
}

}  // namespace

LogSink setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  LogSink previous = g_logSink;
  g_logSink = sink;
  return previous;
}

void logLine(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  logFormatted(format, arguments);
  va_end(arguments);
}

void logDebugLine(const char* format, ...) {
  if (std::getenv("CKLIB_DEBUG_OUTPUT") == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  logFormatted(format, arguments);
  va_end(arguments);
}

}  // namespace ck
