// The gate of the 3D view's host: calls from many threads while the view is made and taken down
// again and again never meet a view that is gone, and taking it down waits for the calls inside.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "call_gate.h"

namespace {

using Stageplay::CallGate;

// Waits, with a generous limit, until the condition holds.
template <typename Condition>
bool eventually(Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(CallGate, CallsPassOnlyWhileItIsOpen) {
  CallGate gate;
  int runs = 0;
  EXPECT_FALSE(gate.pass([&] { return ++runs > 0; }));
  gate.open();
  EXPECT_TRUE(gate.pass([&] { return ++runs > 0; }));
  EXPECT_FALSE(gate.pass([&] { return ++runs < 0; })) << "the work's own result";
  bool tornDown = false;
  gate.close([&] { tornDown = true; });
  EXPECT_TRUE(tornDown);
  EXPECT_FALSE(gate.pass([&] { return ++runs > 0; }));
  EXPECT_EQ(runs, 2);
}

TEST(CallGate, ClosingWaitsForTheCallInsideAndTurnsNewCallsAway) {
  CallGate gate;
  gate.open();
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread call([&] {
    gate.pass([&] {
      entered.set_value();
      released.wait();
      return true;
    });
  });
  entered.get_future().wait();
  std::atomic<bool> tornDown{false};
  std::thread closer([&] { gate.close([&] { tornDown = true; }); });
  ASSERT_TRUE(eventually([&] { return !gate.isOpen(); }));
  EXPECT_FALSE(gate.pass([] { return true; })) << "closing turns new calls away";
  EXPECT_FALSE(tornDown) << "the call inside is not finished";
  release.set_value();
  call.join();
  closer.join();
  EXPECT_TRUE(tornDown);
}

// What a call reaches through the gate: made on opening, deleted on closing.
struct View {
  std::atomic<long> calls{0};
};

TEST(CallGate, ManyThreadsCallWhileTheViewIsMadeAndTakenDown) {
  CallGate gate;
  View* view = nullptr;  // written while the gate is closed, read by calls inside it
  std::atomic<bool> stop{false};
  std::atomic<long> passed{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 6; ++t) {
    callers.emplace_back([&] {
      while (!stop) {
        if (gate.pass([&] { return ++view->calls > 0; })) ++passed;
      }
    });
  }
  long counted = 0;
  for (int round = 0; round < 300; ++round) {
    view = new View;
    gate.open();
    // Let some calls in before taking the view down (none may be needed on a busy machine).
    if (round % 10 == 0) {
      EXPECT_TRUE(eventually([&] { return view->calls.load() > 0; }));
    }
    gate.close([&] {
      counted += view->calls;
      delete view;
      view = nullptr;
    });
  }
  stop = true;
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(counted, passed.load()) << "every call that passed reached a view that existed";
  EXPECT_GE(counted, 30);
}

}  // namespace
