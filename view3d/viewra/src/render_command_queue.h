// The render window's queue of task commands: any thread pushes, the GUI thread takes one before
// each frame.
#pragma once

#include <osg/ref_ptr>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "taskora/task_command.h"

namespace Viewra {

// Holds a reference to every queued command, so a command is freed once it has run and its last
// other holder has let it go; clearing the queue frees what never ran.
class RenderCommandQueue {
 public:
  RenderCommandQueue() = default;
  RenderCommandQueue(const RenderCommandQueue&) = delete;
  RenderCommandQueue& operator=(const RenderCommandQueue&) = delete;

  // Any thread. Appends the command and wakes a waiting take. False for a null command.
  bool push(Taskora::TaskCommand* command);

  // The oldest command; when there is none, waits up to the time-out for one to arrive. Null when
  // none came.
  osg::ref_ptr<Taskora::TaskCommand> take(std::chrono::microseconds timeout);

  // Drops every queued command without running it.
  void clear();

  std::size_t size() const;

 private:
  mutable std::mutex m_lock;  // guards m_commands
  std::condition_variable m_arrived;
  std::deque<osg::ref_ptr<Taskora::TaskCommand>> m_commands;  // oldest first
};

}  // namespace Viewra
