/*
 * Keeps plain and delayed tasks in one list in posting order. Posting appends; taking scans from
 * the front, moves a task out under the mutex and unwraps its operation after unlocking.
 */
#include "tlcore/comm/io/task_queue.h"

namespace tlcore {
namespace comm {
namespace internal {

TaskQueue::TaskQueue(TaskClock clock) : clock_(std::move(clock)) {
  // DelayTask calls the clock untested, so an empty one is replaced here.
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

TaskQueue::~TaskQueue() = default;

void TaskQueue::Post(Operation operation, bool runAtStop) {
  if (!operation) return;
  auto task = std::make_unique<Task>(std::move(operation), runAtStop);
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.push_back(std::move(task));
}

void TaskQueue::PostDelayed(Operation operation, int delayMs) {
  if (!operation) return;
  // The delay starts here, before the lock, so waiting for the mutex counts towards it.
  auto task = std::make_unique<DelayTask>(std::move(operation), delayMs, clock_);
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.push_back(std::move(task));
}

bool TaskQueue::TakeNextDue(Operation* operation) {
  std::unique_ptr<Task> task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With a 50 ms task queued before plain A and B, A and B are taken first until those 50 ms
    // pass.
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
      if (!(*it)->IsDue()) continue;
      task = std::move(*it);
      tasks_.erase(it);
      break;
    }
  }
  if (!task) return false;
  *operation = task->TakeOperation();
  return true;
}

void TaskQueue::TakeRunAtStop(std::vector<Operation>* operations) {
  std::vector<std::unique_ptr<Task>> taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      if ((*it)->RunsAtStop()) {
        taken.push_back(std::move(*it));
        // erase returns the next element, so only the other branch advances.
        it = tasks_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& task : taken) operations->push_back(task->TakeOperation());
}

DelayTask::DelayTask(TaskQueue::Operation operation, int delayMs, const TaskClock& clock)
    : Task(std::move(operation), false), delayMs_(delayMs), created_(clock()), clock_(clock) {}

bool DelayTask::IsDue() const {
  // The cast truncates: after 4.9 ms a 5 ms task counts 4 and is not due. A zero or negative delay
  // is due at once.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - created_);
  return elapsed.count() >= delayMs_;
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
