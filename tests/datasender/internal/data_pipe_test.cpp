#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "datasender/support/loopback.h"
#include "net/local_address.h"
#include "pipes/server_tcp_socket.h"

namespace {

using dstest::Bytes;
using dstest::LoopbackClient;
using dstest::StreamReader;

class DataPipe : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pipe_.start_server("127.0.0.1", 0)) << pipe_.failureText();
    port_ = pipe_.boundPort();
  }

  // Connected readers, each in the pipe's client list when this returns.
  std::vector<std::unique_ptr<StreamReader>> readers(int count) {
    std::vector<std::unique_ptr<StreamReader>> list;
    for (int i = 0; i < count; ++i) list.push_back(std::make_unique<StreamReader>(port_));
    EXPECT_TRUE(dstest::waitUntil([&] { return pipe_.clientCount() == count; }));
    return list;
  }

  void push(const Bytes& frame) {
    pipe_.push_data(dstest::bytesOf(frame), static_cast<int>(frame.size()));
  }

  // Pushes the frames in windows, each one waiting until the readers hold all of it, so that no
  // reader falls behind the bound while the test pushes faster than the loop-back drains.
  void pushPaced(const std::vector<Bytes>& frames,
                 const std::vector<std::unique_ptr<StreamReader>>& list, std::size_t window = 64) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      push(frames[i]);
      total += frames[i].size();
      if ((i + 1) % window != 0 && i + 1 != frames.size()) continue;
      for (const auto& reader : list) ASSERT_TRUE(reader->waitFor(total));
    }
  }

  bds::ServerTcpSocket pipe_;
  int port_ = 0;
};

Bytes concatenated(const std::vector<Bytes>& frames) {
  Bytes all;
  for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
  return all;
}

// Frames of mixed sizes, empty ones among them.
std::vector<Bytes> mixedFrames(std::size_t count) {
  static const std::size_t kSizes[] = {0, 1, 64, 1480, 7, 3800, 0, 9000, 250, 16};
  std::vector<Bytes> frames;
  for (std::size_t i = 0; i < count; ++i)
    frames.push_back(dstest::patternFrame(i, kSizes[i % (sizeof kSizes / sizeof kSizes[0])]));
  return frames;
}

TEST_F(DataPipe, EveryClientReceivesTheSameOrderedStream) {
  const auto list = readers(8);
  const std::vector<Bytes> frames = mixedFrames(2000);
  pushPaced(frames, list);
  const Bytes expected = concatenated(frames);
  for (const auto& reader : list) {
    reader->stop();
    EXPECT_EQ(reader->bytes(), expected);
  }
  EXPECT_EQ(pipe_.clientCount(), 8);
}

// A frame that says what it is: its size, its number, then a pattern.
Bytes numberedFrame(std::uint32_t number) {
  const std::uint32_t size = 8 + (number * 37) % 3000;
  Bytes frame = dstest::patternFrame(number, size);
  std::memcpy(frame.data(), &size, 4);
  std::memcpy(frame.data() + 4, &number, 4);
  return frame;
}

TEST_F(DataPipe, ALateClientStartsAtAFrameBoundary) {
  const auto early = readers(1);
  std::atomic<bool> lateListed{false};
  std::atomic<std::uint32_t> pushedAfterLate{0};
  std::size_t pushedBytes = 0;
  std::uint32_t number = 0;
  std::thread pusher([&] {
    // Frames flow while the late client connects; 300 more once it is listed.
    while (pushedAfterLate < 300) {
      // Read the flag before the push: a frame counted here is pushed after the late client
      // was listed, so it must reach that client.
      const bool afterLate = lateListed;
      const Bytes frame = numberedFrame(number++);
      push(frame);
      pushedBytes += frame.size();
      if (afterLate) ++pushedAfterLate;
      if (number % 32 == 0) early[0]->waitFor(pushedBytes);
    }
  });
  ASSERT_TRUE(early[0]->waitFor(20000));
  StreamReader late(port_);
  ASSERT_TRUE(dstest::waitUntil([&] { return pipe_.clientCount() == 2; }));
  lateListed = true;
  pusher.join();
  ASSERT_TRUE(early[0]->waitFor(pushedBytes));

  // The late client's stream: whole numbered frames, consecutive, through the last pushed.
  ASSERT_TRUE(late.waitFor(8));
  std::uint32_t first = 0;
  std::memcpy(&first, late.bytes().data() + 4, 4);
  Bytes expected;
  for (std::uint32_t n = first; n < number; ++n) {
    const Bytes frame = numberedFrame(n);
    expected.insert(expected.end(), frame.begin(), frame.end());
  }
  ASSERT_TRUE(late.waitFor(expected.size()));
  late.stop();
  EXPECT_EQ(late.bytes(), expected);
  EXPECT_GE(number - first, 300u);
}

TEST_F(DataPipe, ClientsThatLeaveOrStopReadingAreDroppedAndTheOthersGetEverything) {
  const auto good = readers(2);
  LoopbackClient gone(port_);
  LoopbackClient stalled(port_, 4096);  // never reads
  ASSERT_TRUE(dstest::waitUntil([&] { return pipe_.clientCount() == 4; }));
  gone.abort();

  // Big frames, so that the stalled client's queue and buffers fill after a few hundred.
  std::vector<Bytes> frames;
  std::size_t total = 0;
  for (std::size_t i = 0; pipe_.clientCount() > 2 && i < 2000; ++i) {
    frames.push_back(dstest::patternFrame(i, 65536));
    push(frames.back());
    total += frames.back().size();
    if (i % 8 != 7) continue;
    for (const auto& reader : good) ASSERT_TRUE(reader->waitFor(total));
  }
  EXPECT_EQ(pipe_.clientCount(), 2) << "the leaving and the stalled client are dropped";
  for (int i = 0; i < 20; ++i) {
    frames.push_back(dstest::patternFrame(frames.size(), 100));
    push(frames.back());
  }
  const Bytes expected = concatenated(frames);
  for (const auto& reader : good) {
    ASSERT_TRUE(reader->waitFor(expected.size()));
    reader->stop();
    EXPECT_EQ(reader->bytes(), expected);
  }
  Bytes stalledGot;
  EXPECT_TRUE(stalled.readToEnd(stalledGot)) << "the stalled client's connection was closed";
  EXPECT_LT(stalledGot.size(), expected.size());
}

TEST_F(DataPipe, TwoFramesArriveBackToBackWithNothingBetween) {
  const auto list = readers(1);
  push(dstest::textBytes("abc"));
  push(dstest::textBytes("defg"));
  ASSERT_TRUE(list[0]->waitFor(7));
  list[0]->stop();
  EXPECT_EQ(list[0]->bytes(), dstest::textBytes("abcdefg"));
}

TEST_F(DataPipe, FramesPushedWithNoClientAreDroppedAtOnce) {
  pipe_.holdDistribution(true);
  push(dstest::textBytes("early"));
  LoopbackClient client(port_);
  ASSERT_TRUE(dstest::waitUntil([&] { return pipe_.clientCount() == 1; }));
  push(dstest::textBytes("late"));
  pipe_.holdDistribution(false);
  const auto got = client.read(4);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, dstest::textBytes("late"));
}

TEST_F(DataPipe, BadFramesAreIgnored) {
  LoopbackClient client(port_);
  ASSERT_TRUE(dstest::waitUntil([&] { return pipe_.clientCount() == 1; }));
  const char bytes[] = "xyz";
  pipe_.push_data(nullptr, 5);
  pipe_.push_data(bytes, -1);
  pipe_.push_data(bytes, 3);
  const auto got = client.read(3);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, dstest::textBytes("xyz"));
}

TEST_F(DataPipe, StopEndsEverythingAndThePortServesAgain) {
  const int threadsBefore = dstest::threadCount();
  LoopbackClient stalled(port_, 4096);
  LoopbackClient idle(port_);
  ASSERT_TRUE(dstest::waitUntil([&] { return pipe_.clientCount() == 2; }));
  // The stalled client's thread ends up blocked in a send; more frames wait in the queues.
  for (int i = 0; i < 400; ++i) push(dstest::patternFrame(static_cast<std::size_t>(i), 65536));
  pipe_.holdDistribution(true);
  for (int i = 0; i < 100; ++i) push(dstest::patternFrame(static_cast<std::size_t>(i), 1000));
  pipe_.stop_server();
  EXPECT_EQ(pipe_.clientCount(), 0);
  // threadsBefore counted the accept and fan-out threads, not the clients'.
  EXPECT_TRUE(dstest::waitUntil([&] { return dstest::threadCount() == threadsBefore - 2; }))
      << "accept, fan-out and both client threads ended";
  Bytes rest;
  EXPECT_TRUE(idle.readToEnd(rest)) << "clients are disconnected";

  ASSERT_TRUE(pipe_.start_server("127.0.0.1", port_)) << pipe_.failureText();
  pipe_.holdDistribution(false);
  LoopbackClient again(port_);
  ASSERT_TRUE(dstest::waitUntil([&] { return pipe_.clientCount() == 1; }));
  push(dstest::textBytes("again"));
  const auto got = again.read(5);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, dstest::textBytes("again"));
}

TEST_F(DataPipe, KeepsItsPortKeyAndAddress) {
  EXPECT_EQ(pipe_.port(), 0);
  EXPECT_NE(port_, 0);
  EXPECT_EQ(pipe_.localAddress(), "127.0.0.1");
}

}  // namespace
