// The I/O thread while several threads post at once: every task runs once, each poster's tasks in
// its posting order, tasks posted from a running task included; a stop requested from another
// thread runs exactly the run-at-stop tasks queued before it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tlcore/comm/io/io_thread.h"

namespace {

using tlcore::comm::internal::IOThread;

class Delegate : public IOThread::IDelegate {
 public:
  bool OnStart() override { return true; }
  void OnStop() override { stopped = true; }
  // A helper waits here for device input; the pause keeps the thread from spinning on the queue's
  // mutex while the posters need it.
  void OnPoll() override { std::this_thread::sleep_for(std::chrono::microseconds(100)); }
  bool stopped = false;  // written and read on the I/O thread; read after Join
};

TEST(IOThreadHammer, PostersFromManyThreads) {
  constexpr int kPosters = 4, kTasks = 400, kAtStop = 25;
  Delegate delegate;
  IOThread thread;
  thread.SetDelegate(&delegate);

  // Written only on the I/O thread; read here once it has been joined.
  std::vector<std::vector<int>> ran(kPosters), ranAtStop(kPosters);
  int followUps = 0;
  std::mutex mutex;  // guards done and gateOpen
  std::condition_variable changed;
  int done = 0;
  bool gateOpen = false;
  auto finished = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++done;
    }
    changed.notify_all();
  };

  thread.Start();
  std::thread watcher([&] {
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(thread.IsStopRequested());
  });
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kTasks; ++i) {
        auto task = [&, p, i] {
          ran[p].push_back(i);
          if (i % 50 == 0)
            thread.Post([&] {
              ++followUps;
              finished();
            });
          finished();
        };
        if (i % 7 == 0)
          thread.PostDelayed(task, 0);  // due at once: keeps its place
        else
          thread.Post(task);
      }
    });
  }
  for (std::thread& t : posters) t.join();
  const int expected = kPosters * (kTasks + kTasks / 50);
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return done == expected; }));
  }
  watcher.join();

  // Hold the thread, queue run-at-stop and ordinary tasks from several threads, stop from yet
  // another, then let it go.
  thread.Post([&] {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return gateOpen; });
  });
  posters.clear();
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kAtStop; ++i) {
        thread.Post([&, p, i] { ranAtStop[p].push_back(i); }, true);
        thread.Post([&] { ADD_FAILURE() << "an ordinary task ran after the stop"; });
        thread.PostDelayed([&] { ADD_FAILURE() << "a delayed task ran after the stop"; }, 0);
      }
    });
  }
  for (std::thread& t : posters) t.join();
  std::thread stopper([&] { thread.Stop(); });
  stopper.join();
  {
    std::lock_guard<std::mutex> lock(mutex);
    gateOpen = true;
  }
  changed.notify_all();
  EXPECT_TRUE(thread.Join());

  EXPECT_TRUE(delegate.stopped);
  EXPECT_EQ(followUps, kPosters * (kTasks / 50));
  for (int p = 0; p < kPosters; ++p) {
    ASSERT_EQ(ran[p].size(), static_cast<std::size_t>(kTasks));
    ASSERT_EQ(ranAtStop[p].size(), static_cast<std::size_t>(kAtStop));
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(ran[p][i], i);
    for (int i = 0; i < kAtStop; ++i) EXPECT_EQ(ranAtStop[p][i], i);
  }
}

}  // namespace
