// The six channel orders of a BVH triple and the axes they list, for the file reader and writer.
#pragma once

#include "bvh_text/bvh_document.h"

namespace bvhdocument {

struct OrderAxes {
  ChannelOrder order;
  int axes[3];  // 0 X, 1 Y, 2 Z, in the order the file lists them
};

constexpr OrderAxes kOrderAxes[] = {
    {kOrderXYZ, {0, 1, 2}}, {kOrderXZY, {0, 2, 1}}, {kOrderYXZ, {1, 0, 2}},
    {kOrderYZX, {1, 2, 0}}, {kOrderZXY, {2, 0, 1}}, {kOrderZYX, {2, 1, 0}},
};

// The axes of an order; null for a code that is none of the six.
inline const int* axesOf(ChannelOrder order) {
  for (const OrderAxes& entry : kOrderAxes) {
    if (entry.order == order) return entry.axes;
  }
  return nullptr;
}

}  // namespace bvhdocument
