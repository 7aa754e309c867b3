// Records that the solver library, the player shim and the 3D view exchange for one actor.
#pragma once

#include <cstdint>

namespace Commora {

// One motion frame of an actor: its BVH channel values in hierarchy order.
struct BVH_FRAME {
  std::uint64_t count = 0;      // number of floats at data
  const float* data = nullptr;  // owned by the sender, valid during the call only
};

// A point of an actor, such as its centre of mass.
struct BVH_POSITION {
  float x = 0;
  float y = 0;
  float z = 0;
};

// One stick-contact point: position in metres with Y up, and a state word whose low byte is 1 while
// the point touches the ground.
struct BVH_STICKCONTACT {
  float x = 0;
  float y = 0;
  float z = 0;
  std::uint32_t state = 0;
};

static_assert(sizeof(BVH_FRAME) == 16, "BVH_FRAME is a 64-bit count and a pointer");
static_assert(sizeof(BVH_POSITION) == 12, "BVH_POSITION is three floats");
static_assert(sizeof(BVH_STICKCONTACT) == 16, "BVH_STICKCONTACT is a 16-byte record");

}  // namespace Commora
