/*
 * Checks the queue that passes frames from a pushing thread to a taking one. A queue accepts
 * frames only after open, push tells whether the frame went in, and take hands over all that is
 * queued in one call. Because take can wait for frames, each test pushes, interrupts or closes
 * before it takes, or leaves the taking to a second thread.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pipes/frame_queue.h"

namespace {

using bds::Frame;
using bds::FrameQueue;

Frame frameOf(std::size_t size, std::uint8_t fill = 0) {
  const std::vector<std::uint8_t> bytes(size, fill);
  return bds::makeFrame(bytes.data(), bytes.size());
}

TEST(FrameQueue, TakesEveryQueuedFrameOldestFirst) {
  FrameQueue queue;
  queue.open();
  // Frame i is i bytes long, so the sizes checked below, 0 to 4, also prove the order. The first
  // frame is empty and still has to come out.
  for (std::uint8_t i = 0; i < 5; ++i) ASSERT_TRUE(queue.push(frameOf(i, i)));
  std::vector<Frame> taken;
  ASSERT_TRUE(queue.take(taken));
  ASSERT_EQ(taken.size(), 5u);
  for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i]->size(), i);
  EXPECT_EQ(queue.size(), 0u);
}

TEST(FrameQueue, MakeFrameCopiesTheBytes) {
  std::vector<std::uint8_t> bytes = {1, 2, 3};
  const Frame frame = bds::makeFrame(bytes.data(), bytes.size());
  bytes[0] = 9;
  EXPECT_EQ(*frame, (std::vector<std::uint8_t>{1, 2, 3}));
}

struct LimitCase {
  const char* name;
  bds::QueueLimits limits;
  std::vector<std::size_t> sizes;  // pushed in order
  std::vector<bool> accepted;
};

class FrameQueueLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(FrameQueueLimits, RefusesTheFrameThatWouldGoOver) {
  FrameQueue queue(GetParam().limits);
  queue.open();
  for (std::size_t i = 0; i < GetParam().sizes.size(); ++i)
    EXPECT_EQ(queue.push(frameOf(GetParam().sizes[i])), GetParam().accepted[i])
        << GetParam().name << ", frame " << i;
}

// A limit of 0 means no bound, and a total equal to the limit still fits: with 100 bytes, 60 and
// 40 go in and the next single byte is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameQueueLimits,
    testing::Values(
        LimitCase{"unbounded", {}, {1 << 20, 1 << 20, 0, 0}, {true, true, true, true}},
        LimitCase{"by count", {2, 0}, {0, 0, 0}, {true, true, false}},
        LimitCase{"by bytes", {0, 100}, {60, 40, 1}, {true, true, false}},
        LimitCase{"a big frame into an empty queue", {0, 100}, {500, 1}, {true, false}},
        LimitCase{"zero-byte frames count", {3, 100}, {0, 0, 0, 0}, {true, true, true, false}}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in these names, so "by count"
      // becomes "by_count".
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(FrameQueue, AGroupGoesInUntilOneFrameWouldGoOver) {
  FrameQueue queue({3, 0});
  queue.open();
  EXPECT_TRUE(queue.push(std::vector<Frame>{frameOf(1, 1), frameOf(1, 2)}));
  // Two frames are queued and the limit is three: frame 3 goes in and stays, frame 4 is refused,
  // and the call returns false for the group.
  EXPECT_FALSE(queue.push(std::vector<Frame>{frameOf(1, 3), frameOf(1, 4)}));
  std::vector<Frame> taken;
  ASSERT_TRUE(queue.take(taken));
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ((*taken[2])[0], 3);
}

TEST(FrameQueue, ClosedQueueTurnsFramesAwayAndEndsTheTaker) {
  FrameQueue queue;
  EXPECT_FALSE(queue.push(frameOf(1))) << "a new queue starts closed";
  queue.open();
  ASSERT_TRUE(queue.push(frameOf(1)));
  queue.close();
  EXPECT_EQ(queue.size(), 0u) << "closing frees what was queued";
  std::vector<Frame> taken;
  EXPECT_FALSE(queue.take(taken));
  EXPECT_TRUE(taken.empty());
}

TEST(FrameQueue, CloseWakesAWaitingTaker) {
  FrameQueue queue;
  queue.open();
  bool result = true;
  std::thread taker([&] {
    std::vector<Frame> taken;
    result = queue.take(taken);
  });
  // The close may come before or after the taker starts to wait, and take must return false either
  // way. The result is read only after the join, so the threads do not race on it.
  queue.close();
  taker.join();
  EXPECT_FALSE(result);
}

TEST(FrameQueue, InterruptWakesTheTakerWithoutFrames) {
  FrameQueue queue;
  queue.open();
  queue.interrupt();
  // The vector starts with a frame in it, so finding it empty afterwards shows that take clears
  // what the caller passed in.
  std::vector<Frame> taken{frameOf(1)};
  EXPECT_TRUE(queue.take(taken));
  EXPECT_TRUE(taken.empty());
}

TEST(FrameQueue, HeldFramesStayUntilReleased) {
  FrameQueue queue;
  queue.open();
  queue.hold(true);
  ASSERT_TRUE(queue.push(frameOf(3)));
  queue.interrupt();
  std::vector<Frame> taken;
  ASSERT_TRUE(queue.take(taken));
  EXPECT_TRUE(taken.empty()) << "a held queue gives nothing out";
  EXPECT_EQ(queue.size(), 1u);
  queue.hold(false);
  ASSERT_TRUE(queue.take(taken));
  EXPECT_EQ(taken.size(), 1u);
}

TEST(FrameQueue, ReopenedQueueStartsEmpty) {
  FrameQueue queue;
  queue.open();
  queue.push(frameOf(1));
  queue.open();
  EXPECT_EQ(queue.size(), 0u);
}

}  // namespace
