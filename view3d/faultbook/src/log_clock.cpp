/*
 * Gives the log its time from a replaceable clock, loaded once per call so that the null check and
 * the call use the same function.
 */
#include "log_clock.h"

#include <atomic>

namespace Faultbook {

namespace {

std::atomic<LogClock> g_clock{nullptr};

}  // namespace

void setLogClock(LogClock clock) { g_clock.store(clock); }

spdlog::log_clock::time_point logClockNow() {
  LogClock clock = g_clock.load();
  return clock != nullptr ? clock() : spdlog::log_clock::now();
}

}  // namespace Faultbook
