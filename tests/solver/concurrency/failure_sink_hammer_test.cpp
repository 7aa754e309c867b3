// Failures reported from several threads while the sink changes: every report reaches one sink,
// and the exchange of sinks races with nothing.
#include <atomic>

#include "ck/base/status.h"
#include "hammer.h"

namespace {

std::atomic<int> g_first{0};
std::atomic<int> g_second{0};
void countFirst(const ck::Status&) { ++g_first; }
void countSecond(const ck::Status&) { ++g_second; }

TEST(FailureSinkHammer, EveryReportReachesOneSinkWhileTheSinkChanges) {
  hammer::Watchdog watchdog;
  g_first = 0;
  g_second = 0;
  const ck::FailureSink previous = ck::setFailureSink(countFirst);
  constexpr int kSteps = 200;
  constexpr int kPerStep = 20;
  auto reporter = [](int) { ck::reportFailure(ck::Status::Failure(ck::kErrThreadStart)); };
  auto swapper = [](int round) { ck::setFailureSink(round % 2 == 0 ? countSecond : countFirst); };
  hammer::RunSideBySide(
      {{reporter, kPerStep}, {reporter, kPerStep}, {reporter, kPerStep}, {swapper, kPerStep}},
      kSteps);
  ck::setFailureSink(previous);
  EXPECT_EQ(g_first.load() + g_second.load(), 3 * kSteps * kPerStep);
}

}  // namespace
