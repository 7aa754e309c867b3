// The clock of the daily log: the system clock, or one a test puts in its place.
#pragma once

#include <spdlog/common.h>

namespace Faultbook {

using LogClock = spdlog::log_clock::time_point (*)();

// A null clock puts the system clock back. Set it before lines are written.
void setLogClock(LogClock clock);
spdlog::log_clock::time_point logClockNow();

}  // namespace Faultbook
