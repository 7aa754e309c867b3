// How much more memory this process can get, for refusing work that would not fit before it
// starts.
#pragma once

#include <cstdint>

namespace ck {

// Bytes the process can still allocate: the least of what its address-space limit and its
// data-segment limit leave (each less what it already uses) and what the machine has available
// (free and reclaimable memory plus free swap). An estimate: other processes use memory too.
std::uint64_t memoryRoomBytes();

}  // namespace ck
