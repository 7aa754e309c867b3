// Body dimensions (metres) and their split into the two part lengths of every animated bone.
#pragma once

#include <array>

#include "CkLib/ck_solver.h"
#include "ck/base/standard_bone_table.h"

namespace ck {

static_assert(sizeof(BodyDimensions) == 48, "BodyDimensions is 12 floats");

// The twelve dimensions in record order, for code that walks them.
constexpr int kBodyDimensionCount = 12;
inline float* dimensionValues(BodyDimensions& d) { return &d.head; }
inline const float* dimensionValues(const BodyDimensions& d) { return &d.head; }

void setDefaultBodyDimensions(BodyDimensions& dims);
BodyDimensions defaultBodyDimensions();

// The split of the dimensions: a bone's length is firstPart + secondPart.
struct SegmentLengths {
  std::array<float, kBoneCount> firstPart{};
  std::array<float, kBoneCount> secondPart{};
  float hipWidth = 0;
  float heelHeight = 0;
  float hipHeight = 0;  // height of the hip joint above the ground
};

// Writes only the animated body bones; callers hand zero-filled arrays.
void toSegmentLengths(const BodyDimensions& dims, float firstPart[], float secondPart[],
                      float* hipWidth, float* heelHeight, float* hipHeight);
SegmentLengths toSegmentLengths(const BodyDimensions& dims);

// The inverse of the split (reading the left side where a side matters).
BodyDimensions bodyDimensionsFromSegments(const float firstPart[], const float secondPart[],
                                          float hipWidth, float heelHeight);

}  // namespace ck
