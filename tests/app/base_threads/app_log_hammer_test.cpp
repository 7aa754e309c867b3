/*
 * Four threads log numbered Qt messages while the main thread keeps adding and removing
 * short-lived sinks. One sink is added before the threads start and removed after they are joined,
 * and its contents are then parsed to show that each message arrived whole and in its thread's
 * order.
 */
#include <QtGlobal>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tlbase/app_log.h"

namespace {

// Device threads write Qt messages all at once while sinks come and go: every message reaches the
// sink that stays, and none is lost or torn.
TEST(AppLogThreads, MessagesFromManyThreadsAllArriveWhileSinksComeAndGo) {
  constexpr int kThreads = 4;
  constexpr int kMessages = 300;
  const QtMessageHandler previous = tlbase::routeQtMessages();
  // The ring holds exactly 4 * 300 = 1200 messages; a smaller one would overwrite its oldest
  // entries and look like loss.
  auto steady = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(kThreads * kMessages);
  tlbase::addLogSink(steady);

  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &running] {
      for (int i = 0; i < kMessages; ++i) qInfo("thread %d message %d", t, i);
      running.fetch_sub(1);
    });
  }
  while (running.load() > 0) {
    auto passing = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    tlbase::addLogSink(passing);
    tlbase::removeLogSink(passing);
  }
  for (std::thread& thread : threads) thread.join();

  tlbase::removeLogSink(steady);
  qInstallMessageHandler(previous);
  const auto messages = steady->last_raw();
  ASSERT_EQ(messages.size(), static_cast<size_t>(kThreads * kMessages));
  std::vector<int> next(kThreads, 0);
  for (const auto& message : messages) {
    const std::string text(message.payload.data(), message.payload.size());
    int thread = -1;
    int index = -1;
    ASSERT_EQ(std::sscanf(text.c_str(), "thread %d message %d", &thread, &index), 2) << text;
    ASSERT_GE(thread, 0);
    ASSERT_LT(thread, kThreads);
    // next[thread] is the index due from that thread, so a gap, a repeat or a swap fails here.
    EXPECT_EQ(index, next[thread]++) << "each thread's messages in its order";
  }
}

}  // namespace
