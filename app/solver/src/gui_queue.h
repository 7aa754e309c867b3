// Work handed to the GUI thread (the thread of the application object) from any other thread.
#pragma once

#include <functional>
#include <memory>

class QObject;

namespace tlcore {
namespace solver {
namespace internal {

// True on the thread of the application object, and in a process that has none.
bool IsGuiThread();

// Queues work on the GUI thread; pieces of work run there one by one in posting order. Work that
// has not run yet when the queue goes is dropped. Made and destroyed on the GUI thread.
class GuiQueue {
 public:
  GuiQueue();
  ~GuiQueue();
  GuiQueue(const GuiQueue&) = delete;
  GuiQueue& operator=(const GuiQueue&) = delete;

  void Post(std::function<void()> work);

 private:
  std::unique_ptr<QObject> context_;  // lives on the GUI thread; queued calls are addressed to it
};

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
