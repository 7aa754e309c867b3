// Counts the calls that are using an object, so that whoever takes the object down first waits
// until the last of them has left: it never frees what a call still uses, and it waits exactly as
// long as the calls last.
//
// Threads: any thread enters and leaves. One thread, with no call of its own in flight, waits;
// no new call may enter once it waits (the owner stops handing calls to the object first). A
// leaving call touches the object only to count itself out: the waiter may free it the moment the
// count reaches zero, and the wake-up goes through a condition that outlives every such object.
// Entering costs one atomic add; leaving, one atomic subtract and one atomic load, plus a lock
// only when it is the last call out while a waiter waits.
#pragma once

#include <atomic>

namespace ck {

class CallsInFlight {
 public:
  // One call in flight for the lifetime of the entry.
  class Entry {
   public:
    explicit Entry(CallsInFlight& calls) : calls_(calls) { calls_.Enter(); }
    ~Entry() { calls_.Leave(); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    CallsInFlight& calls_;
  };

  CallsInFlight() = default;
  CallsInFlight(const CallsInFlight&) = delete;
  CallsInFlight& operator=(const CallsInFlight&) = delete;

  void Enter() { count_.fetch_add(1); }
  void Leave();
  int Count() const { return count_.load(); }
  // Returns once no call is in flight.
  void WaitUntilNone() const;

 private:
  std::atomic<int> count_{0};
};

}  // namespace ck
