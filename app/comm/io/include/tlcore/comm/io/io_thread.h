// The thread that alone talks to one device. Callers post operations and return at once; the
// thread runs the due operations one at a time, in posting order, and between rounds lets its
// delegate poll the device. Stopping runs the operations posted to run at stop (sleep, power off)
// and drops the rest.
//
//   IOThread thread;                 // owned by a device helper
//   thread.SetDelegate(&helper);     // OnStart, OnPoll, OnStop run on the new thread
//   thread.Start();
//   thread.Post([&] { ...talk to the device... });
//   thread.Stop();                   // from any thread; returns at once
//   thread.Join();                   // from the owner's thread; then the IOThread may go
//
// Threads: Post, PostDelayed, Stop and IsStopRequested may be called from any thread, also from
// an operation running on the I/O thread. SetDelegate, Start, IsFinished, Join and the destructor
// belong to the owner's thread. The queue's mutex is held only while the queue changes or is
// scanned; the stop flag is an atomic. No lock is held while an operation or a delegate runs.
#pragma once

#include <atomic>
#include <thread>

#include "tlcore/comm/io/task_queue.h"

namespace tlcore {
namespace comm {
namespace internal {

class IOThread {
 public:
  using Operation = TaskQueue::Operation;

  // Implemented by the device helpers; every call comes on the I/O thread.
  class IDelegate {
   public:
    // Once, before anything else. A helper whose device does not open calls Stop itself; the
    // result is not used.
    virtual bool OnStart() = 0;
    // Once, as the thread's last act, after the run-at-stop operations.
    virtual void OnStop() = 0;
    // After every round of due operations (the helpers wait here a few milliseconds for input).
    virtual void OnPoll() = 0;

   protected:
    ~IDelegate() = default;
  };

  explicit IOThread(TaskClock clock = {});
  // The thread must have been joined: destroying an IOThread whose thread is still joinable ends
  // the process, as for any std::thread. Operations left in the queue are dropped unrun.
  ~IOThread() = default;
  IOThread(const IOThread&) = delete;
  IOThread& operator=(const IOThread&) = delete;

  // Returns the previous delegate. Set before Start.
  IDelegate* SetDelegate(IDelegate* delegate);

  void Post(Operation operation, bool runAtStop = false) {
    queue_.Post(std::move(operation), runAtStop);
  }
  void PostDelayed(Operation operation, int delayMs) {
    queue_.PostDelayed(std::move(operation), delayMs);
  }

  // Starts the thread; once, after SetDelegate. A second call does nothing.
  void Start();
  // Asks the thread to stop and returns at once; no further ordinary operation starts.
  void Stop() { stop_.store(true); }
  bool IsStopRequested() const { return stop_.load(); }
  // True when there is no thread or it has been joined.
  bool IsFinished() const { return !thread_.joinable(); }
  // Waits for the thread to end, however long its operations take; true. Called on the I/O
  // thread itself it throws std::system_error (resource_deadlock_would_occur).
  bool Join();

 private:
  void Run();
  void RunDueTasks();

  IDelegate* delegate_ = nullptr;
  TaskQueue queue_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
