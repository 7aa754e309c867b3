// Records that the solver library, the player shim, the application and the 3D view exchange for
// one actor. Plain data with a fixed layout: each crosses library boundaries as bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Commora {

// One motion frame of an actor: its BVH channel values in hierarchy order.
struct BVH_FRAME {
  std::uint64_t count = 0;      // number of floats at data
  const float* data = nullptr;  // owned by the sender, valid during the call only
};

// A point of an actor, such as its centre of mass (in the sender's units; the application sends
// centimetres).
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

// The colour of a contact marker, each component from 0 to 1. The three leading floats are carried
// but never read; senders set them to 0.
struct BVH_STICKCONTACT_COLOR {
  float unused[3] = {0, 0, 0};
  float red = 0;
  float green = 0;
  float blue = 0;
};

// How a motion frame's values are laid out, passed beside every frame.
struct FrameFormatAttribute {
  std::int32_t rotationOrder = 0;     // 0 XZY, 1 YXZ, 2 XYZ, 3 YZX, 4 ZXY, 5 ZYX
  std::uint8_t withDisplacement = 0;  // 1 when every joint carries position channels
  std::uint8_t reserved[3] = {0, 0, 0};
};

// How many panes the 3D view shows.
enum ViewLayout : std::int32_t {
  ViewLayoutSingle = 0,
  ViewLayoutDouble = 1,
  ViewLayoutTriple = 2,
  ViewLayoutQuadruple = 3,
};

static_assert(sizeof(BVH_FRAME) == 16, "BVH_FRAME is a 64-bit count and a pointer");
static_assert(offsetof(BVH_FRAME, count) == 0 && offsetof(BVH_FRAME, data) == 8,
              "BVH_FRAME: count, then the pointer");
static_assert(sizeof(BVH_POSITION) == 12, "BVH_POSITION is three floats");
static_assert(offsetof(BVH_POSITION, y) == 4 && offsetof(BVH_POSITION, z) == 8,
              "BVH_POSITION: x, y, z");
static_assert(sizeof(BVH_STICKCONTACT) == 16, "BVH_STICKCONTACT is a 16-byte record");
static_assert(offsetof(BVH_STICKCONTACT, z) == 8 && offsetof(BVH_STICKCONTACT, state) == 12,
              "BVH_STICKCONTACT: x, y, z, then the state word");
static_assert(sizeof(BVH_STICKCONTACT_COLOR) == 24, "BVH_STICKCONTACT_COLOR is a 24-byte record");
static_assert(offsetof(BVH_STICKCONTACT_COLOR, red) == 12 &&
                  offsetof(BVH_STICKCONTACT_COLOR, green) == 16 &&
                  offsetof(BVH_STICKCONTACT_COLOR, blue) == 20,
              "BVH_STICKCONTACT_COLOR: red, green, blue at bytes 12, 16, 20");
static_assert(sizeof(FrameFormatAttribute) == 8, "FrameFormatAttribute is 8 bytes");
static_assert(offsetof(FrameFormatAttribute, rotationOrder) == 0 &&
                  offsetof(FrameFormatAttribute, withDisplacement) == 4,
              "FrameFormatAttribute: rotation order, then the displacement flag");
static_assert(sizeof(ViewLayout) == 4, "ViewLayout is a 32-bit value");

}  // namespace Commora
