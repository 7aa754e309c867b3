#include "ck/solving/state_tester.h"

#include <gtest/gtest.h>

#include <thread>

namespace ck {
namespace {

using namespace std::chrono_literals;

// A tester whose periods the test ends itself, so that rates do not depend on the machine's load.
class ManualTester : public ::testing::Test {
 protected:
  ManualTester() : tester(StateTester::Sampling::kManual) {}

  // One sampling period (300 ms by default) in which `bone` delivered `packets`.
  void Period(int bone, int packets) {
    for (int i = 0; i < packets; ++i) tester.Count(bone);
    tester.SampleNow();
  }
  float Rate(int bone) {
    float rates[kBoneCount];
    tester.ReadRates(rates);
    return rates[bone];
  }

  StateTester tester;
};

TEST_F(ManualTester, ExpectedRateIsHalfTheFrameFrequency) {
  EXPECT_EQ(tester.ExpectedPacketsPerSecond(), 48);
  tester.SetFrequency(120);
  EXPECT_EQ(tester.ExpectedPacketsPerSecond(), 60);
  tester.SetFrequency(0);
  EXPECT_EQ(tester.ExpectedPacketsPerSecond(), 60);
  tester.SetFrequency(1);
  EXPECT_EQ(tester.ExpectedPacketsPerSecond(), 0);
}

TEST_F(ManualTester, RatesAppearFromTheEleventhPeriodOn) {
  // 96 Hz: 48 packets a second, 14.4 per 300 ms period; alternate 14 and 15 to come close.
  for (int p = 0; p < 10; ++p) {
    Period(3, p % 2 == 0 ? 14 : 15);
    EXPECT_EQ(Rate(3), 0.0f) << "period " << p;
  }
  Period(3, 14);
  EXPECT_NEAR(Rate(3), 1.0f, 0.01f);
  EXPECT_EQ(Rate(4), 0.0f) << "an unbound bone reads 0";
}

TEST_F(ManualTester, HalfThePacketsReadOneHalf) {
  tester.SetFrequency(120);  // 60 a second, 18 per period
  for (int p = 0; p < 11; ++p) Period(10, 9);
  EXPECT_NEAR(Rate(10), 0.5f, 1e-6f);
}

TEST_F(ManualTester, OnlyTheLastTenPeriodsCount) {
  for (int p = 0; p < 11; ++p) Period(0, 144);  // ten times the expected count
  EXPECT_NEAR(Rate(0), 10.0f, 1e-5f);
  for (int p = 0; p < 10; ++p) Period(0, 0);
  EXPECT_EQ(Rate(0), 0.0f);
}

TEST_F(ManualTester, ResetClearsRatesAndHistory) {
  for (int p = 0; p < 11; ++p) Period(3, 14);
  ASSERT_GT(Rate(3), 0.0f);
  tester.Reset();
  EXPECT_EQ(Rate(3), 0.0f);
  Period(3, 14);
  EXPECT_NEAR(Rate(3), 14 / 3.0f / 48, 1e-6f) << "the history kept its length, holding zeros";
}

TEST_F(ManualTester, OneHertzNeverDividesByZero) {
  tester.SetFrequency(1);
  for (int p = 0; p < 11; ++p) Period(0, 20);
  EXPECT_EQ(Rate(0), 0.0f);
}

TEST(StateTesterThread, SamplesOnItsOwnThread) {
  StateTester tester;
  tester.SetPeriod(2ms);
  const auto start = std::chrono::steady_clock::now();
  float rates[kBoneCount] = {};
  while (rates[7] == 0.0f && std::chrono::steady_clock::now() - start < 10s) {
    tester.Count(7);
    std::this_thread::sleep_for(1ms);
    tester.ReadRates(rates);
  }
  EXPECT_GT(rates[7], 0.0f);
}

TEST(StateTesterThread, DestructionEndsTheThreadPromptly) {
  // With a period of an hour, a destructor that waited for the period would never return in
  // time; a bound of a minute leaves any machine's load far behind.
  const auto start = std::chrono::steady_clock::now();
  {
    StateTester tester;
    tester.SetPeriod(std::chrono::hours(1));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
}

}  // namespace
}  // namespace ck
