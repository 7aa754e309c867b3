/*
 * Runs the thread's life: start the delegate, alternate due operations with polls until the stop
 * flag is seen, then run the run-at-stop operations and OnStop.
 */
#include "tlcore/comm/io/io_thread.h"

#include <vector>

namespace tlcore {
namespace comm {
namespace internal {

IOThread::IOThread(TaskClock clock) : queue_(std::move(clock)) {}

IOThread::IDelegate* IOThread::SetDelegate(IDelegate* delegate) {
  IDelegate* previous = delegate_;
  delegate_ = delegate;
  return previous;
}

void IOThread::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { Run(); });
}

bool IOThread::Join() {
  if (thread_.joinable()) thread_.join();
  return true;
}

void IOThread::Run() {
  if (delegate_) delegate_->OnStart();
  while (!stop_.load()) {
    RunDueTasks();
    if (delegate_) delegate_->OnPoll();
  }
  // Taken as one batch: a run-at-stop operation posted after this, even by one of these, stays
  // unrun.
  std::vector<Operation> atStop;
  queue_.TakeRunAtStop(&atStop);
  for (Operation& operation : atStop) operation();
  if (delegate_) delegate_->OnStop();
}

void IOThread::RunDueTasks() {
  Operation operation;
  // The flag is tested before each take, so an operation that calls Stop is the last of its round.
  while (!stop_.load() && queue_.TakeNextDue(&operation)) {
    operation();
    operation = nullptr;  // what it captured goes before the next one is taken
  }
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
