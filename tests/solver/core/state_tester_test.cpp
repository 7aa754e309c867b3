/*
 * Compares the packet rates a StateTester reports for each bone with what was really fed to it.
 * The rate tests choose a frequency and a short period, count packets in real time and then read
 * the rates as a share of the expected number. They depend on the clock, so partial rates are
 * compared with wide tolerances.
 */
#include "core/state_tester.h"

#include <gtest/gtest.h>

#include <thread>

namespace ck {
namespace {

using namespace std::chrono_literals;

// Feeds `bone` at `perSecond` packets a second for `duration`, on the calling thread.
void feed(StateTester& tester, int bone, int perSecond, std::chrono::milliseconds duration) {
  const auto start = std::chrono::steady_clock::now();
  const auto step = std::chrono::microseconds(1000000 / perSecond);
  // Each deadline is computed from the previous one, not from the time of waking, so a late
  // wake-up is caught up and the average rate holds.
  auto next = start;
  while (std::chrono::steady_clock::now() - start < duration) {
    tester.Count(bone);
    next += step;
    std::this_thread::sleep_until(next);
  }
}

// The half is an integer division, so 1 gives 0. A frequency of 0 is ignored and the 60 from
// before stays.
TEST(StateTester, ExpectedRateIsHalfTheFrameFrequency) {
  StateTester tester;
  EXPECT_EQ(tester.ExpectedPacketsPerSecond(), 48);
  tester.SetFrequency(120);
  EXPECT_EQ(tester.ExpectedPacketsPerSecond(), 60);
  tester.SetFrequency(0);
  EXPECT_EQ(tester.ExpectedPacketsPerSecond(), 60);
  tester.SetFrequency(1);
  EXPECT_EQ(tester.ExpectedPacketsPerSecond(), 0);
}

TEST(StateTester, FullRateReadsOneAndUnboundBonesZero) {
  StateTester tester;
  tester.SetFrequency(200);  // 100 packets a second
  tester.SetPeriod(20ms);    // a 200 ms window
  feed(tester, 3, 100, 600ms);
  float rates[kBoneCount];
  tester.ReadRates(rates);
  EXPECT_NEAR(rates[3], 1.0f, 0.2f);
  EXPECT_EQ(rates[4], 0.0f);
}

TEST(StateTester, HalfTheRateReadsAboutOneHalf) {
  StateTester tester;
  tester.SetFrequency(200);
  tester.SetPeriod(20ms);
  // The 200 ms window holds about 10 packets where 20 are expected, hence 0.5.
  feed(tester, 10, 50, 600ms);
  float rates[kBoneCount];
  tester.ReadRates(rates);
  EXPECT_NEAR(rates[10], 0.5f, 0.15f);
}

TEST(StateTester, ResetClearsRatesAndHistory) {
  StateTester tester;
  tester.SetFrequency(200);
  tester.SetPeriod(20ms);
  feed(tester, 3, 100, 400ms);
  tester.Reset();
  float rates[kBoneCount];
  tester.ReadRates(rates);
  EXPECT_EQ(rates[3], 0.0f);
}

TEST(StateTester, OneHertzNeverDividesByZero) {
  StateTester tester;
  tester.SetFrequency(1);
  tester.SetPeriod(5ms);
  for (int i = 0; i < 20; ++i) tester.Count(0);
  // Twenty periods of 5 ms leave time for rates to be computed with an expected count of 0.
  std::this_thread::sleep_for(100ms);
  float rates[kBoneCount];
  tester.ReadRates(rates);
  EXPECT_EQ(rates[0], 0.0f);
}

TEST(StateTester, DestructionEndsTheThreadPromptly) {
  // The clock starts before construction, so the limit covers starting the thread as well as
  // ending it.
  const auto start = std::chrono::steady_clock::now();
  { StateTester tester; }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms);
}

}  // namespace
}  // namespace ck
