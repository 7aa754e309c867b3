/*
 * Maps a rotation order to its BVH channel text; an order that isValidRotationOrder rejects gives
 * null before the table is indexed.
 */
#include "ck/output/rotation_order.h"

namespace ck {

const char* RotationOrderChannels(int order) {
  static const char* const kChannels[] = {
      "Xrotation Zrotation Yrotation", "Yrotation Xrotation Zrotation",
      "Xrotation Yrotation Zrotation", "Yrotation Zrotation Xrotation",
      "Zrotation Xrotation Yrotation", "Zrotation Yrotation Xrotation",
  };
  return isValidRotationOrder(order) ? kChannels[order] : nullptr;
}

}  // namespace ck
