#include "ck/session/calls_in_flight.h"

#include <condition_variable>
#include <mutex>

namespace ck {
namespace {

// Shared by every CallsInFlight and never destroyed, so that a leaving call can wake a waiter
// after the object it left may already be gone.
struct Departures {
  std::atomic<int> waiters{0};  // threads inside WaitUntilNone
  std::mutex mutex;             // held to check a count before sleeping, and to wake the sleepers
  std::condition_variable left;
};

Departures& departures() {
  static Departures* shared = new Departures;
  return *shared;
}

}  // namespace

void CallsInFlight::Leave() {
  // The subtraction is the last touch of this object. Either the waiter's look at the count sees
  // it, or this load sees the waiter (both are sequentially consistent), and then the wake-up
  // comes under the lock the waiter holds while it looks: it cannot be lost.
  if (count_.fetch_sub(1) != 1) return;
  Departures& shared = departures();
  if (shared.waiters.load() == 0) return;
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.left.notify_all();
}

void CallsInFlight::WaitUntilNone() const {
  Departures& shared = departures();
  shared.waiters.fetch_add(1);
  {
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.left.wait(lock, [this] { return count_.load() == 0; });
  }
  shared.waiters.fetch_sub(1);
}

}  // namespace ck
