#include "pipes/command_callback.h"

#include <mutex>

namespace bds {
namespace {

// Guards the pair. Both live as long as the process (trivial destruction).
std::mutex& pairMutex() {
  static std::mutex mutex;
  return mutex;
}
CommandCallback thePair;

}  // namespace

void setCommandCallback(void* user, BDSCmdCallback function) {
  std::lock_guard<std::mutex> lock(pairMutex());
  thePair = {user, function};
}

CommandCallback commandCallback() {
  std::lock_guard<std::mutex> lock(pairMutex());
  return thePair;
}

}  // namespace bds
