/*
 * Keeps the open flag and the count of calls inside under one lock, so close sees both
 * consistently.
 */
#include "call_gate.h"

namespace Stageplay {

bool CallGate::isOpen() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_open;
}

void CallGate::open() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_open = true;
}

void CallGate::leave() {
  std::lock_guard<std::mutex> guard(m_lock);
  // Only the last call out wakes close, which waits for a count of zero.
  if (--m_inside == 0) m_left.notify_all();
}

}  // namespace Stageplay
