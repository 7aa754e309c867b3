// The gate through which every call reaches the 3D view while it exists.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>

namespace Stageplay {

// Calls pass only while the gate is open; closing it turns new calls away and waits for those
// inside to leave before the view is taken down, so that a call from a data thread never meets a
// half-released view.
//
// Threads: pass from any thread, open and close from the host's thread (the GUI thread). m_lock
// guards the open flag and the count of calls inside; the calls themselves run without it, so that
// they never wait for each other, and closing cannot be starved by a stream of them.
class CallGate {
 public:
  // Runs work() and returns its result when the gate is open; false without running it when not.
  template <typename Work>
  bool pass(Work&& work) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_open) return false;
      ++m_inside;
    }
    const Leave leave(*this);
    return std::forward<Work>(work)();
  }

  bool isOpen() const;
  void open();
  // Turns new calls away, waits until no call is inside, then runs teardown() (still closed).
  template <typename Teardown>
  void close(Teardown&& teardown) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_open = false;
    m_left.wait(guard, [this] { return m_inside == 0; });
    guard.unlock();
    std::forward<Teardown>(teardown)();
  }

 private:
  // Counts a call out, also when its work throws.
  class Leave {
   public:
    explicit Leave(CallGate& gate) : m_gate(gate) {}
    ~Leave() { m_gate.leave(); }
    Leave(const Leave&) = delete;
    Leave& operator=(const Leave&) = delete;

   private:
    CallGate& m_gate;
  };

  void leave();

  mutable std::mutex m_lock;
  std::condition_variable m_left;  // signalled when the last call inside leaves
  bool m_open = false;
  std::size_t m_inside = 0;
};

}  // namespace Stageplay
