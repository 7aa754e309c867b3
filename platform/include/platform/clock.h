// Wall-clock and monotonic time.
#pragma once

#include <cstdint>

namespace platform {

// A moment of the local clock, split the way file names and headers show it.
struct LocalTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..60
  int millisecond = 0;
  std::int64_t unixSeconds = 0;  // seconds since 1970 of the same reading
};

// The current local time, read once (date, time and milliseconds belong together).
LocalTime localTimeNow();

// The local time of a moment given in seconds since 1970.
LocalTime localTimeOf(std::int64_t unixSeconds);

// The C library's ctime text of the current local time ("Sun Mar  5 10:07:03 2017\n") written
// into buffer; the buffer needs 26 characters.
void localTimeText(char* buffer, int capacity);

// A monotonic counter and its counts per second; never goes back, unaffected by clock changes.
std::int64_t monotonicCounter();
std::int64_t monotonicFrequency();

}  // namespace platform
