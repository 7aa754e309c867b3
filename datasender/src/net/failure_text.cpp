/*
 * Formats the message into a fixed buffer under a lock that readers also take, so they never copy
 * a half-written text.
 */
#include "net/failure_text.h"

#include <cstdarg>
#include <cstdio>

namespace bds {

void FailureText::set(const char* format, ...) {
  std::lock_guard<std::mutex> lock(mutex_);
  va_list args;
  va_start(args, format);
  std::vsnprintf(text_, sizeof text_, format, args);
  va_end(args);
}

std::string FailureText::text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

}  // namespace bds
