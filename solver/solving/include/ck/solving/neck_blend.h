// The neck's direction between the upper back and the head, which the solver and the BVH
// converter both need.
#pragma once

#include "ck/base/vector_math.h"

namespace ck {

// The blend of two directions by the angle between them: mostly the upper back (p) while the
// head (h) stays in line, more and more the head as it bends from 40 to 70 degrees. Not normalised.
Eigen::Vector3f BlendByBendAngle(const Eigen::Vector3f& p, const Eigen::Vector3f& h);

}  // namespace ck
