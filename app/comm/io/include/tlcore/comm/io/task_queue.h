// The operations waiting for an I/O thread. Any thread posts; only the I/O thread takes. Plain
// tasks are due at once and run in posting order; a delayed task becomes due once its delay has
// passed on the queue's monotonic clock and holds back nothing posted after it; run-at-stop
// tasks also run when the thread stops before it took them.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tlcore {
namespace comm {
namespace internal {

// The time delayed tasks are measured on; tests give a clock they move by hand.
using TaskClock = std::function<std::chrono::steady_clock::time_point()>;

class TaskQueue {
 public:
  using Operation = std::function<void()>;

  class Task {
   public:
    Task(Operation operation, bool runAtStop)
        : runAtStop_(runAtStop), operation_(std::move(operation)) {}
    virtual ~Task() = default;
    virtual bool IsDue() const { return true; }

    bool RunsAtStop() const { return runAtStop_; }
    Operation TakeOperation() { return std::move(operation_); }

   private:
    bool runAtStop_;
    Operation operation_;
  };

  explicit TaskQueue(TaskClock clock = {});
  // Destroys the tasks still queued without running them.
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // An empty operation is not queued.
  void Post(Operation operation, bool runAtStop);
  // Due once `delayMs` milliseconds have passed since this call; never runs at stop.
  void PostDelayed(Operation operation, int delayMs);

  // The oldest due task's operation, removed from the queue; false when none is due.
  bool TakeNextDue(Operation* operation);
  // Removes every run-at-stop task, appending their operations in posting order; the other
  // tasks stay queued.
  void TakeRunAtStop(std::vector<Operation>* operations);

 private:
  TaskClock clock_;
  std::mutex mutex_;  // guards tasks_; held while the list is changed or scanned, never while
                      // an operation runs
  std::deque<std::unique_ptr<Task>> tasks_;
};

// A task that becomes due `delayMs` milliseconds after it was made, whole milliseconds counted.
class DelayTask : public TaskQueue::Task {
 public:
  DelayTask(TaskQueue::Operation operation, int delayMs, const TaskClock& clock);
  bool IsDue() const override;

 private:
  int delayMs_;
  std::chrono::steady_clock::time_point created_;
  const TaskClock& clock_;  // the queue's, which outlives its tasks
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
