// The built-in per-bone sensor directions that a body model starts from before any calibration.
#pragma once

#include "ck/solving/body_model.h"

namespace ck {

// Rows 0..95 from the built-in table; the rest zero (props are set by the suit type).
void fillDefaultBoneDirections(BoneVectors& primary, BoneVectors& secondary);

// Mounting angles (degrees) of the thumb segments: right 25..27, left 56..58, zero elsewhere.
void fillDefaultThumbAngles(BoneVectors& angles);

}  // namespace ck
