// The one process-wide command callback {user pointer, function} that answers the records of
// every command pipe.
#pragma once

#include "KinodeDataSender.h"

namespace bds {

struct CommandCallback {
  void* user = nullptr;
  BDSCmdCallback function = nullptr;
};

// Replaces the pair as one: no reader sees the new function with the old user pointer. Any
// thread.
void setCommandCallback(void* user, BDSCmdCallback function);
// The pair as it stands; read afresh for every record. Any thread.
CommandCallback commandCallback();

}  // namespace bds
