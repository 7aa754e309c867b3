// The posture resampler on synthetic frames: every output string is compared, frame by frame and
// sample by sample, with the input frames its samples must come from.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "scripted_device.h"
#include "tlcore/comm/protocol/posture_resampler.h"

namespace {

using namespace protocoltest;
using tlcore::comm::internal::DecodeDrivaraMotion;
using tlcore::comm::internal::PostureResampler;

// The frames of one instant: the hub's sequence number and the device's sensor ids.
struct Instant {
  int sequence;
  std::vector<std::uint8_t> sensors;
};

// An output frame: a sensor (as the system names it) and which samples of which input instant
// it carries (0 the first, 1 the second).
struct Expected {
  std::uint8_t sensor;
  int instant;
  int a, b;
};
using ExpectedString = std::vector<Expected>;

struct Case {
  const char* name;
  std::vector<Instant> input;
  std::vector<ExpectedString> expected;
  std::function<void(const std::vector<Bytes>& input, const std::vector<Bytes>& output)> extra = {};
};

std::uint8_t deviceId(std::uint8_t sensor) { return sensor == 163 ? 18 : sensor; }

Bytes inputFrame(const std::vector<Instant>& input, int instant, std::uint8_t deviceSensor) {
  return motion(deviceSensor, static_cast<std::uint8_t>(input[instant].sequence), instant);
}

kmcp::DecodedMotion decoded(const std::uint8_t* frame) {
  kmcp::DecodedMotion record{};
  EXPECT_TRUE(DecodeDrivaraMotion(frame, 37, &record));
  return record;
}

bool sameSample(const kmcp::MotionSample& x, const kmcp::MotionSample& y) {
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// Instants 0..n-1 of the given sensors, sequence numbers from 0.
std::vector<Instant> steady(std::vector<std::uint8_t> sensors, int n) {
  std::vector<Instant> instants;
  for (int i = 0; i < n; ++i) instants.push_back({i % 256, sensors});
  return instants;
}

// What steady streaming gives for instants 0..n-2 (the last has not left): instants 0-3 whole,
// then every fourth one split, its second samples in an extra string.
std::vector<ExpectedString> steadyOutput(const std::vector<std::uint8_t>& sensors, int n,
                                         int firstSplit = 4) {
  std::vector<ExpectedString> strings;
  for (int i = 0; i + 1 < n; ++i) {
    const bool split = i >= firstSplit && (i - firstSplit) % 4 == 0;
    ExpectedString step, extra;
    for (std::uint8_t s : sensors) {
      step.push_back({s, i, 0, split ? 0 : 1});
      extra.push_back({s, i, 1, 1});
    }
    strings.push_back(step);
    if (split) strings.push_back(extra);
  }
  return strings;
}

std::vector<Case> cases() {
  std::vector<Case> cases;
  cases.push_back({"a step leaves, unchanged, when the next one begins",
                   {{5, {1, 2, 3}}, {6, {1}}},
                   {{{1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}}},
                   [](const std::vector<Bytes>& in, const std::vector<Bytes>& out) {
                     // The device's payload, bytes 4-34, goes through untouched.
                     for (int k = 0; k < 3; ++k)
                       EXPECT_TRUE(std::equal(in[k].begin() + 4, in[k].begin() + 35,
                                              out[0].begin() + 37 * k + 4));
                   }});
  cases.push_back({"a sensor missing from a step carries its posture of the step before",
                   {{1, {1, 2}}, {2, {1}}, {3, {1, 2}}},
                   {{{1, 0, 0, 1}, {2, 0, 0, 1}}, {{1, 1, 0, 1}, {2, 0, 0, 1}}}});
  cases.push_back({"every fourth step is split, its second samples in an extra step",
                   steady({1, 2, 3}, 11), steadyOutput({1, 2, 3}, 11)});
  cases.push_back({"the device's sensor 18 is sensor 163",
                   {{1, {17, 18}}, {2, {17, 18}}},
                   {{{17, 0, 0, 1}, {163, 0, 0, 1}}}});
  cases.push_back({"the counter moves once per string and wraps", steady({1, 2}, 262),
                   steadyOutput({1, 2}, 262)});
  {
    // Sensor 3 joins in instant 4, after 1 and 2 were split: their split is undone, no extra
    // step leaves, and all three start the pattern again together.
    std::vector<Instant> input = steady({1, 2}, 4);
    for (int i = 4; i < 11; ++i) input.push_back({i, {1, 2, 3}});
    std::vector<ExpectedString> out = steadyOutput({1, 2}, 5);
    out.push_back({{1, 4, 0, 1}, {2, 4, 0, 1}, {3, 4, 0, 1}});
    std::vector<ExpectedString> later = steadyOutput({1, 2, 3}, 11, 8);
    out.insert(out.end(), later.begin() + 5, later.end());
    cases.push_back({"a new sensor drops the extra step and restarts every pattern", input, out});
  }
  return cases;
}

TEST(PostureResampler, cases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    PostureResampler resampler;
    std::vector<Bytes> in, out;
    for (std::size_t i = 0; i < c.input.size(); ++i)
      for (std::uint8_t sensor : c.input[i].sensors) {
        in.push_back(inputFrame(c.input, static_cast<int>(i), sensor));
        for (Bytes& s : resampler.Push(in.back().data(), 37)) out.push_back(std::move(s));
      }
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t k = 0; k < out.size(); ++k) {
      SCOPED_TRACE("string " + std::to_string(k));
      const ExpectedString& want = c.expected[k];
      ASSERT_EQ(out[k].size(), 37 * want.size());
      for (std::size_t f = 0; f < want.size(); ++f) {
        const std::uint8_t* frame = out[k].data() + 37 * f;
        EXPECT_EQ(frame[2], k % 256) << "the output counter";
        const kmcp::DecodedMotion got = decoded(frame);
        const Expected& e = want[f];
        EXPECT_EQ(frame[3], e.sensor);
        const Bytes source = inputFrame(c.input, e.instant, deviceId(e.sensor));
        const kmcp::DecodedMotion from = decoded(source.data());
        EXPECT_TRUE(sameSample(got.samples[0], from.samples[e.a])) << "frame " << f;
        EXPECT_TRUE(sameSample(got.samples[1], from.samples[e.b])) << "frame " << f;
      }
    }
    if (c.extra) c.extra(in, out);
  }
}

TEST(PostureResampler, ClearStartsAfresh) {
  PostureResampler resampler;
  for (const Instant& i : steady({1, 2}, 7))
    for (std::uint8_t s : i.sensors) resampler.Push(motion(s, i.sequence, 1).data(), 37);
  resampler.Clear();
  for (std::uint8_t s : {4, 5}) EXPECT_TRUE(resampler.Push(motion(s, 6, 2).data(), 37).empty());
  const auto out = resampler.Push(motion(4, 7, 3).data(), 37);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 74u);
  EXPECT_EQ(out[0][2], 0);  // the counter started again
  EXPECT_EQ(out[0][3], 4);
  EXPECT_EQ(out[0][37 + 3], 5);  // sensors 1 and 2 are forgotten
}

TEST(PostureResampler, FramesThatAreNoMotionAreIgnored) {
  PostureResampler resampler;
  Bytes broken = motion(1, 0);
  broken[20] ^= 0x55;  // the check sum no longer fits
  EXPECT_TRUE(resampler.Push(broken.data(), 37).empty());
  const Bytes ackFrame = ack(1);
  EXPECT_TRUE(resampler.Push(ackFrame.data(), static_cast<std::uint32_t>(ackFrame.size())).empty());
  resampler.Push(motion(1, 0).data(), 37);
  EXPECT_EQ(resampler.Push(motion(1, 1).data(), 37).size(), 1u);
}

}  // namespace
