/*
 * Checks the timer's waiting and its conversion of counts to microseconds, partly on a made-up
 * counter and partly on a real one. The made-up counter advances only when read, so the number of
 * reads and the waited time can be predicted exactly. It lives in globals, because the timer is
 * given plain function pointers, and SetUp resets them before each fixture test.
 */
#include "ck/solving/precision_timer.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// A counter of 1,000,000 counts per second that moves 7 counts at every read.
int g_reads = 0;
std::int64_t g_count = 0;
std::int64_t fakeRead() {
  ++g_reads;
  return g_count += 7;
}
std::int64_t fakeFrequency() { return 1000000; }

class PrecisionTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reads = 0;
    g_count = 0;
  }
  ck::PrecisionTimer fake{ck::PrecisionTimer::Counter{&fakeRead, &fakeFrequency}};
};

TEST_F(PrecisionTimerTest, NothingToWaitForReadsNoCounter) {
  for (double us : {0.0, -5.0, -1e9}) {
    EXPECT_EQ(fake.SpinWaitMicroseconds(us), 0.0);
  }
  EXPECT_EQ(g_reads, 0);
}

TEST_F(PrecisionTimerTest, SpinsUntilTheTimeHasPassed) {
  // At 1 count per microsecond, 14 reads after the start give 98 and fall short; the 15th gives
  // 105 and ends the wait.
  const double waited = fake.SpinWaitMicroseconds(100);
  EXPECT_GE(waited, 100.0);
  EXPECT_LT(waited, 107.0);
  EXPECT_EQ(g_reads, 1 + 15);  // the start, then 15 reads of 7 counts
}

TEST_F(PrecisionTimerTest, NowRightAfterStartIsTheWallClockBase) {
  ck::PrecisionTimer timer;
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  timer.Start();
  const std::int64_t now = timer.NowMicroseconds();
  EXPECT_GE(timer.WallClockBaseMicroseconds(), before * 1000000);
  // std::time drops the fraction of a second, and the second may change before Start runs, so the
  // base can lie past `before` + 1.
  EXPECT_LE(timer.WallClockBaseMicroseconds(), (before + 2) * 1000000);
  EXPECT_GE(now - timer.WallClockBaseMicroseconds(), 0);
  EXPECT_LT(now - timer.WallClockBaseMicroseconds(), 1000000);
  EXPECT_EQ(now - timer.WallClockBaseMicroseconds(), timer.LastElapsedMicroseconds());
}

TEST_F(PrecisionTimerTest, RealWaitMeetsItsPeriod) {
  ck::PrecisionTimer timer;
  timer.Start();
  const std::int64_t start = timer.NowMicroseconds();
  EXPECT_GE(timer.SpinWaitMicroseconds(500), 500.0);
  EXPECT_GE(timer.NowMicroseconds() - start, 500);
}

TEST(PrecisionTimerConversion, LongRunsDoNotOverflow) {
  const std::int64_t ns = 1000000000;
  // Ten days on a nanosecond counter; counts x 1,000,000 would not fit in 64 bits.
  const std::int64_t tenDays = 10LL * 24 * 3600 * ns + 123456789;
  EXPECT_EQ(ck::PrecisionTimer::ToMicroseconds(tenDays, ns), 10LL * 24 * 3600 * 1000000 + 123456);
  // 2999 / 3000 s is 999666.67 microseconds and is cut, not rounded; a frequency of 0 gives 0
  // instead of a division by zero.
  EXPECT_EQ(ck::PrecisionTimer::ToMicroseconds(2999, 3000), 999666);
  EXPECT_EQ(ck::PrecisionTimer::ToMicroseconds(5, 0), 0);
}

}  // namespace
