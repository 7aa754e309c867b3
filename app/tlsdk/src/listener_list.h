// The listener lists of the framework classes (application events, dock panels, body-size sets):
// registration order, no duplicates, each notification made on a copy of the list so that listeners
// may register or unregister from inside one. GUI thread only, like the framework itself.
#pragma once

#include <algorithm>
#include <list>

namespace tlsdk {
namespace internal {

template <class Listener>
class ListenerList {
 public:
  // false, and nothing changes, for a listener already registered.
  bool add(Listener* listener) {
    if (contains(listener)) return false;
    listeners_.push_back(listener);
    return true;
  }

  // Unlinks the first entry holding the listener; an unknown listener changes nothing.
  void remove(Listener* listener) {
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end()) listeners_.erase(found);
  }

  bool contains(Listener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
  }

  // Calls notify (listener) for every listener registered when the round starts, in registration
  // order. One added during the round waits for the next; one removed during it may already be
  // deleted, so it is not called for the rest of the round.
  template <class Notify>
  void fanOut(Notify notify) {
    const std::list<Listener*> round = listeners_;
    Listener* const outer = current_;
    for (Listener* listener : round) {
      if (!contains(listener)) continue;
      current_ = listener;
      notify(listener);
    }
    current_ = outer;
  }

  // The listener being called, null outside a round.
  Listener* current() const { return current_; }

 private:
  std::list<Listener*> listeners_;
  Listener* current_ = nullptr;
};

}  // namespace internal
}  // namespace tlsdk
