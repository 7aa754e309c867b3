/*
 * Reads the POSIX clocks, either as local calendar fields and text or as a single nanosecond
 * count. localTimeNow takes one CLOCK_REALTIME reading, passes its seconds through localTimeOf and
 * then adds the milliseconds, so that the fields cannot straddle a second boundary.
 */
#include "platform/clock.h"

#include <time.h>

#include <cstdio>

namespace platform {

LocalTime localTimeOf(std::int64_t unixSeconds) {
  const time_t seconds = static_cast<time_t>(unixSeconds);
  struct tm parts {};
  localtime_r(&seconds, &parts);
  LocalTime t;
  // struct tm counts years from 1900 and months from 0: 117 and 2 become 2017 and 3.
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  t.unixSeconds = unixSeconds;
  return t;
}

LocalTime localTimeNow() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  LocalTime t = localTimeOf(static_cast<std::int64_t>(now.tv_sec));
  t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return t;
}

void localTimeText(char* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return;
  const time_t now = time(nullptr);
  char text[32] = {};
  struct tm parts {};
  if (localtime_r(&now, &parts) == nullptr || asctime_r(&parts, text) == nullptr) text[0] = '\0';
  std::snprintf(buffer, static_cast<std::size_t>(capacity), "%s", text);
}

std::int64_t monotonicCounter() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t monotonicFrequency() { return 1000000000; }

}  // namespace platform
