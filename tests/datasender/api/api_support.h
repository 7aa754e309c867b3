// Helpers for driving the library through its C interface only.
#pragma once

#include <vector>

#include "KinodeDataSender.h"
#include "datasender/support/loopback.h"

namespace dstest {

// Creates a pipe with create(port) on a port found free at run time; null after many tries.
template <typename Create>
void* onFreePort(Create create, int& port) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    port = freePort();
    if (void* pipe = create(port)) return pipe;
  }
  return nullptr;
}

// The C interface tells nobody when a client has been accepted: probe frames go out until every
// client has one, then a marker, which each client reads through. What the test sends next is
// then exactly what each client reads next.
void syncDataClients(void* pipe, const std::vector<LoopbackClient*>& clients);

// Reads one reply record: header and payload (empty when the connection ends first).
Bytes readRecord(LoopbackClient& client);

}  // namespace dstest
