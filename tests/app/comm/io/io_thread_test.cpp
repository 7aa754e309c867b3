// The I/O thread's order of work, with a fake delegate and a clock the tests move by hand: what
// runs, in which order, and what a stop leaves unrun.
#include <future>

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tlcore/comm/io/elapsed_time_stamp.h"
#include "tlcore/comm/io/io_thread.h"

namespace {

using tlcore::comm::internal::IOThread;
using Log = std::vector<std::string>;
constexpr double kPatience = 20;  // seconds: only a broken thread waits this long

// Delegate and owner side of one I/O thread: every event lands in one log.
class Rig : public IOThread::IDelegate {
 public:
  // The thread takes its time from now_ rather than the real clock, so a delayed task falls due
  // only when a test calls SetClockMs.
  Rig() : thread([this] { return std::chrono::steady_clock::time_point(now_.load()); }) {
    thread.SetDelegate(this);
  }
  ~Rig() {
    // The order matters. Stopping first keeps ordinary tasks queued behind a gate from running
    // once it opens, and releasing before the join lets a held thread reach its end. This also
    // cleans up after a script that a failed assertion cut short.
    thread.Stop();
    Release();
    thread.Join();
  }

  bool OnStart() override {
    Note("start");
    if (stopAtStart) thread.Stop();
    return true;
  }
  void OnStop() override { Note("stop"); }
  void OnPoll() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++polls_;
    }
    changed_.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // as a device wait would
  }

  void Post(const std::string& name, bool runAtStop = false) {
    // The name is copied into the task, because the caller's string may be gone by the time the
    // I/O thread runs it.
    thread.Post([this, name] { Note(name); }, runAtStop);
  }
  void PostDelayed(const std::string& name, int ms) {
    thread.PostDelayed([this, name] { Note(name); }, ms);
  }
  // A task that holds the thread until Release.
  void PostGate() {
    thread.Post([this] {
      // Logged before the lock is taken, since Note locks the same non-recursive mutex. The entry
      // tells a waiting test that the thread has reached the gate.
      Note("gate");
      std::unique_lock<std::mutex> lock(mutex_);
      // The wait gives up mutex_ while it blocks, so the test can still read the log and call
      // Release.
      changed_.wait(lock, [this] { return released_; });
    });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Nothing sets this back to false, so a gate reached after Release does not hold the thread.
      released_ = true;
    }
    changed_.notify_all();
  }
  void SetClockMs(int ms) { now_.store(std::chrono::milliseconds(ms)); }

  bool WaitFor(const std::string& name) {
    return Wait([&] { return std::find(log_.begin(), log_.end(), name) != log_.end(); });
  }
  // Two more polls: the loop has gone round at least once since the call.
  bool WaitForRound() {
    std::unique_lock<std::mutex> lock(mutex_);
    // One poll is not enough, as it may belong to a round already under way at the call. With
    // polls_ at 7, poll 8 may be that one, and poll 9 comes after a full round.
    const int target = polls_ + 2;
    // Wait locks the same mutex, so it must be free here. Polls counted in between only bring the
    // target nearer.
    lock.unlock();
    return Wait([&] { return polls_ >= target; });
  }
  Log Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }

  IOThread thread;
  bool stopAtStart = false;

 private:
  void Note(const std::string& name) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back(name);
    }
    changed_.notify_all();
  }
  bool Wait(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is checked under mutex_, first of all before any waiting, so an event already
    // logged is found at once. After kPatience the result is whatever the condition then gives,
    // normally false.
    return changed_.wait_for(lock, std::chrono::duration<double>(kPatience), done);
  }

  std::atomic<std::chrono::steady_clock::duration> now_{std::chrono::steady_clock::duration(0)};
  std::mutex mutex_;  // guards log_, polls_, released_
  std::condition_variable changed_;
  Log log_;
  int polls_ = 0;
  bool released_ = false;
};

struct Case {
  const char* name;
  std::function<void(Rig&)> script;  // ends with the thread joined
  Log expected;
};

void stopAndJoin(Rig& rig) {
  rig.thread.Stop();
  EXPECT_TRUE(rig.thread.Join());
}

const Case kCases[] = {
    {"plain tasks run in posting order",
     [](Rig& rig) {
       rig.Post("A");
       rig.Post("B");
       rig.Post("C");
       rig.thread.Start();
       ASSERT_TRUE(rig.WaitFor("C"));
       stopAndJoin(rig);
     },
     {"start", "A", "B", "C", "stop"}},
    {"a delayed task runs once due, after plain tasks posted later",
     [](Rig& rig) {
       // Posted with the clock at 0, so it is due at 2000.
       rig.PostDelayed("delayed", 2000);
       rig.Post("B");
       rig.thread.Start();
       ASSERT_TRUE(rig.WaitFor("B"));
       rig.SetClockMs(1999);
       // Gives the loop a full round at 1999, in which a task run too early would log itself ahead
       // of E and break the expected order.
       ASSERT_TRUE(rig.WaitForRound());
       // Posted behind the delayed task: it runs first only while that one is not due.
       rig.Post("E");
       ASSERT_TRUE(rig.WaitFor("E"));
       rig.SetClockMs(2000);
       ASSERT_TRUE(rig.WaitFor("delayed"));
       stopAndJoin(rig);
     },
     {"start", "B", "E", "delayed", "stop"}},
    {"a stop runs only the run-at-stop tasks still queued",
     [](Rig& rig) {
       rig.PostGate();
       rig.Post("A");
       rig.Post("B", true);
       rig.Post("C");
       rig.thread.Start();
       // The stop must not come before the gate is running: the gate is an ordinary task and would
       // itself be dropped from the queue.
       ASSERT_TRUE(rig.WaitFor("gate"));
       rig.thread.Stop();
       // Only after the stop, or A and C could run before it.
       rig.Release();
       EXPECT_TRUE(rig.thread.Join());
     },
     {"start", "gate", "B", "stop"}},
    {"a delayed task pending at stop never runs",
     [](Rig& rig) {
       rig.PostDelayed("delayed", 2000);
       rig.Post("A");
       rig.thread.Start();
       // The clock stays at 0 throughout, so the delayed task is still 2000 ms away when the stop
       // comes.
       ASSERT_TRUE(rig.WaitFor("A"));
       stopAndJoin(rig);
     },
     {"start", "A", "stop"}},
    {"a stop from OnStart still runs the run-at-stop tasks and OnStop",
     [](Rig& rig) {
       rig.stopAtStart = true;
       rig.Post("A");
       rig.Post("B", true);
       rig.Post("C");
       rig.thread.Start();
       // No stop from this side: the join returns only because OnStart asked for one.
       EXPECT_TRUE(rig.thread.Join());
     },
     {"start", "B", "stop"}},
    {"joining twice returns at once",
     [](Rig& rig) {
       EXPECT_TRUE(rig.thread.IsFinished());  // no thread yet
       rig.Post("A");
       rig.thread.Start();
       // Cannot be true yet, as nobody has asked the thread to stop.
       EXPECT_FALSE(rig.thread.IsFinished());
       ASSERT_TRUE(rig.WaitFor("A"));
       stopAndJoin(rig);
       EXPECT_TRUE(rig.thread.IsFinished());
       EXPECT_TRUE(rig.thread.Join());
       EXPECT_TRUE(rig.thread.IsStopRequested());
     },
     {"start", "A", "stop"}},
};

TEST(IOThread, RunsItsTasksInOrder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.script(rig);
    // A failed ASSERT inside a script returns from that script only, so the log is still compared
    // and the next case still runs.
    EXPECT_EQ(rig.Events(), c.expected);
  }
}

TEST(IOThread, JoinFromItsOwnThreadIsAnError) {
  Rig rig;
  // Starts out as no error, so the comparison at the end fails if Join does not throw.
  std::error_code error;
  std::promise<void> started;  // the thread object is whole only once Start has returned
  std::shared_future<void> startReturned = started.get_future().share();
  rig.thread.Post([&] {
    startReturned.wait();
    try {
      rig.thread.Join();
    } catch (const std::system_error& e) {
      error = e.code();
    }
    // The task ends its own thread, which lets the join on the test's side return.
    rig.thread.Stop();
  });
  rig.thread.Start();
  started.set_value();
  EXPECT_TRUE(rig.thread.Join());
  // Read without a lock, since the thread that wrote it has been joined.
  EXPECT_EQ(error, std::errc::resource_deadlock_would_occur);
}

TEST(IOThread, TasksPostedByATaskRunToo) {
  Rig rig;
  // The inner Post runs on the I/O thread itself, in the middle of a task, so it must not wait for
  // that task to finish.
  rig.thread.Post([&] { rig.Post("posted from the thread"); });
  rig.thread.Start();
  EXPECT_TRUE(rig.WaitFor("posted from the thread"));
}

// An idle delegate: the loop only polls.
class Idle : public IOThread::IDelegate {
 public:
  bool OnStart() override { return true; }
  void OnStop() override {}
  void OnPoll() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

TEST(IOThreadDeathTest, DestroyingARunningThreadEndsTheProcess) {
  // This style starts the test program afresh for the child instead of running on in a bare fork,
  // which suits code that creates threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Rig cannot be used here, because its destructor stops and joins. The empty pattern accepts
  // whatever the dying process prints; only the death itself is checked.
  EXPECT_DEATH(
      {
        Idle idle;
        IOThread thread;
        thread.SetDelegate(&idle);
        thread.Start();
      },  // destroyed without Stop and Join
      "");
}

TEST(ElapsedTimeStamp, IsBracketedMillisecondsThatNeverGoBack) {
  const QString first = tlcore::comm::internal::ElapsedTimeStamp();
  const QString second = tlcore::comm::internal::ElapsedTimeStamp();
  const QRegularExpression form(QStringLiteral("^\\[(\\d+)\\]$"));
  const auto a = form.match(first), b = form.match(second);
  ASSERT_TRUE(a.hasMatch()) << first.toStdString();
  ASSERT_TRUE(b.hasMatch()) << second.toStdString();
  // Equal stamps pass, as both calls may fall within the same millisecond.
  EXPECT_LE(a.captured(1).toLongLong(), b.captured(1).toLongLong());
}

}  // namespace
