// A clock for the daily log that stands still until a test moves it.
#pragma once

#include <atomic>
#include <chrono>
#include <ctime>

#include "log_clock.h"

namespace faultbooktest {

// The moment of a local date and time.
inline spdlog::log_clock::time_point localMoment(int year, int month, int day, int hour, int minute,
                                                 int second, int millisecond = 0) {
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_hour = hour;
  date.tm_min = minute;
  date.tm_sec = second;
  date.tm_isdst = -1;
  return spdlog::log_clock::from_time_t(std::mktime(&date)) +
         std::chrono::milliseconds(millisecond);
}

inline std::atomic<spdlog::log_clock::rep>& fakeNow() {
  static std::atomic<spdlog::log_clock::rep> ticks{0};
  return ticks;
}

inline spdlog::log_clock::time_point readFakeNow() {
  return spdlog::log_clock::time_point(spdlog::log_clock::duration(fakeNow().load()));
}

// Puts the fake clock in place at the given moment while it lives.
class FakeLogClock {
 public:
  explicit FakeLogClock(spdlog::log_clock::time_point start) {
    Set(start);
    Faultbook::setLogClock(&readFakeNow);
  }
  ~FakeLogClock() { Faultbook::setLogClock(nullptr); }
  FakeLogClock(const FakeLogClock&) = delete;
  FakeLogClock& operator=(const FakeLogClock&) = delete;

  void Set(spdlog::log_clock::time_point now) { fakeNow() = now.time_since_epoch().count(); }
};

}  // namespace faultbooktest
