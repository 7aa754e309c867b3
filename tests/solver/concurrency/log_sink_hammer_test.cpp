// Lines logged from several threads while the sink changes: every line reaches one sink whole,
// and the exchange of sinks races with nothing.
#include <atomic>
#include <cstring>

#include "ck/base/library_log.h"
#include "hammer.h"

namespace {

std::atomic<int> g_first{0};
std::atomic<int> g_second{0};
std::atomic<int> g_torn{0};
void check(const char* line) {
  if (std::strcmp(line, "line 42 of the hammer") != 0) ++g_torn;
}
void countFirst(const char* line) {
  check(line);
  ++g_first;
}
void countSecond(const char* line) {
  check(line);
  ++g_second;
}

TEST(LogSinkHammer, EveryLineReachesOneSinkWholeWhileTheSinkChanges) {
  hammer::Watchdog watchdog;
  g_first = 0;
  g_second = 0;
  g_torn = 0;
  const ck::LogSink previous = ck::setLogSink(countFirst);
  constexpr int kSteps = 200;
  constexpr int kPerStep = 20;
  auto logger = [](int) { ck::logLine("line %d of the %s", 42, "hammer"); };
  auto swapper = [](int round) { ck::setLogSink(round % 2 == 0 ? countSecond : countFirst); };
  hammer::RunSideBySide(
      {{logger, kPerStep}, {logger, kPerStep}, {logger, kPerStep}, {swapper, kPerStep}}, kSteps);
  ck::setLogSink(previous);
  EXPECT_EQ(g_first.load() + g_second.load(), 3 * kSteps * kPerStep);
  EXPECT_EQ(g_torn.load(), 0);
}

}  // namespace
