#include "ck/base/library_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace ck {
namespace {

// Constant-initialised so that a thread still logging while statics are torn down finds them.
std::mutex g_logMutex;
LogSink g_logSink = nullptr;

}  // namespace

LogSink setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  LogSink previous = g_logSink;
  g_logSink = sink;
  return previous;
}

void logLine(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_logSink != nullptr) {
    g_logSink(line);
  } else {
    std::fprintf(stderr, "CkLib: %s\n", line);
  }
}

}  // namespace ck
