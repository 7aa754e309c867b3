// The BVH joint set by name and by standard-bone index: the 59 body and hand joints of the BVH
// output, in standard-bone order and in the order of the BVH hierarchy. The data visualiser labels
// and looks up its channels with them.
#pragma once

#include <array>

namespace tlbase {

constexpr int kBvhJointCount = 59;

// The nth name is the joint whose standard-bone index is kBvhJointBoneIndices[n].
extern const std::array<const char*, kBvhJointCount> kBvhJointNamesStandardOrder;
extern const std::array<int, kBvhJointCount> kBvhJointBoneIndices;
// The same names as the BVH hierarchy lists them.
extern const std::array<const char*, kBvhJointCount> kBvhJointNamesHierarchyOrder;

// Labels of the components of a vector channel and of a quaternion channel.
extern const std::array<const char*, 3> kVectorComponentLabels;
extern const std::array<const char*, 4> kQuaternionComponentLabels;

}  // namespace tlbase
