/*
 * One mutex guards the deque, and push signals the condition variable that take waits on, so a
 * command arriving during the wait ends it early.
 */
#include "render_command_queue.h"

#include <utility>

namespace Viewra {

bool RenderCommandQueue::push(Taskora::TaskCommand* command) {
  if (command == nullptr) return false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_commands.emplace_back(command);
  }
  // Signalled after the lock is released, so the woken thread need not wait for this one to let
  // go.
  m_arrived.notify_one();
  return true;
}

osg::ref_ptr<Taskora::TaskCommand> RenderCommandQueue::take(std::chrono::microseconds timeout) {
  std::unique_lock<std::mutex> guard(m_lock);
  if (m_commands.empty()) {
    // The wait releases the lock, which lets push in, and the predicate sends a spurious wake-up
    // back to waiting.
    m_arrived.wait_for(guard, timeout, [this] { return !m_commands.empty(); });
    if (m_commands.empty()) return nullptr;
  }
  osg::ref_ptr<Taskora::TaskCommand> command = std::move(m_commands.front());
  m_commands.pop_front();
  return command;
}

void RenderCommandQueue::clear() {
  std::deque<osg::ref_ptr<Taskora::TaskCommand>> dropped;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    dropped.swap(m_commands);
  }
  // Freed outside the lock: a command's work may be any size.
}

std::size_t RenderCommandQueue::size() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_commands.size();
}

}  // namespace Viewra
