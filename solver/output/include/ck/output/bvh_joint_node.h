// The BVH skeleton of an avatar: a tree of joints built from the standard bone table, their offsets
// from the avatar's bone lengths, and the order in which one frame's channel values are laid out.
//
// BVH coordinates: +x towards the actor's left, +y up, +z towards the actor's front. Offsets are
// held in metres and written in centimetres.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ck/base/standard_bone_table.h"
#include "ck/base/vector_math.h"
#include "ck/output/rotation_order.h"
#include "ck/solving/body_dimensions.h"

namespace ck {

constexpr int kBvhBodyJointCount = 59;  // body and hand joints, without props
// Largest frame: every joint of the 59 plus seven props with position channels.
constexpr int kMaxBvhNodes = kBvhBodyJointCount + kPropSlotCount;
constexpr int kMaxBvhChannels = kMaxBvhNodes * 6;

class BvhJointNode {
 public:
  BvhJointNode() = default;
  // A joint of the standard bone, named after it.
  explicit BvhJointNode(int bone);
  BvhJointNode(const BvhJointNode&) = delete;
  BvhJointNode& operator=(const BvhJointNode&) = delete;

  // Appends the child; it inherits this joint's position flag and rotation order.
  BvhJointNode* AddChild(std::unique_ptr<BvhJointNode> child);
  // Detaches a direct child and hands it back (the order of the others is kept); null when the
  // node is not a direct child.
  std::unique_ptr<BvhJointNode> RemoveNode(BvhJointNode* child);

  BvhJointNode* Parent() const { return parent_; }
  BvhJointNode* Child(int i) const { return children_[static_cast<std::size_t>(i)].get(); }
  int ChildCount() const { return static_cast<int>(children_.size()); }

  // Offset, end site and length of a body or finger joint from the part tables (metres) and the
  // hand scale; false for any other bone, whose values are kept.
  bool ComputeOffsets(const SegmentLengths& lengths, float handScale);

  int bone = 0;
  char name[32] = {};
  float length = 0;
  bool hasPosition = true;
  int rotationOrder = kDefaultRotationOrder;
  Eigen::Vector3f offset = Eigen::Vector3f::Zero();
  Eigen::Vector3f endSite = Eigen::Vector3f::Zero();
  Eigen::Vector3f worldPosition = Eigen::Vector3f::Zero();

 private:
  BvhJointNode* parent_ = nullptr;
  std::vector<std::unique_ptr<BvhJointNode>> children_;
};

// The 59-joint tree, every joint with position channels and rotation order 1.
std::unique_ptr<BvhJointNode> BuildBvhSkeleton();

// What the offsets of a skeleton are computed from.
struct BvhOffsetInputs {
  const SegmentLengths* lengths = nullptr;
  float handScale = 1.0f;
  int withDisplacement = 1;
  int rotationOrder = kDefaultRotationOrder;
};

// For the node and its subtree (pre-order): format flags, offsets, end sites and lengths; each
// joint's offset in centimetres goes into boneOffsets at its bone.
void UpdateBvhJointOffsets(const BvhOffsetInputs& inputs, BvhJointNode* node,
                           Eigen::Vector3f boneOffsets[kBoneCount]);

// Appends, in pre-order, each joint's entry of boneOffsets and, for a joint without children, its
// end site in centimetres. Stops at kBoneCount entries.
void CollectBvhJointOffsets(const BvhJointNode* node, const Eigen::Vector3f boneOffsets[kBoneCount],
                            Eigen::Vector3f tposeOffsets[kBoneCount], int& count);

// The whole HIERARCHY text of the tree, followed by "MOTION\n\n".
std::string BuildBvhHierarchyText(const BvhJointNode& root);

// One frame's channel values in hierarchy order: per joint its three positions (cm) when it is the
// root or carries position channels, then its three rotation angles (degrees). Writes at most
// capacity floats; returns the count written.
int WriteFrameValues(const BvhJointNode& root, const float positions[][3],
                     const float rotations[][3], float* out, int capacity);

// Lookups over a subtree in pre-order; the first match wins.
BvhJointNode* FindBvhJoint(BvhJointNode* node, int bone);
const BvhJointNode* FindBvhJoint(const BvhJointNode* node, int bone);
BvhJointNode* FindBvhJointByName(BvhJointNode* node, const char* name);
// The n-th joint in pre-order (the root is 0), null past the end.
const BvhJointNode* FindBvhJointByOrder(const BvhJointNode* root, int n);
bool ContainsBvhJoint(const BvhJointNode* node, int bone);
// Length of the joint of that bone, 0 when the tree has none.
float GetBvhJointLength(const BvhJointNode* root, int bone);
int CountBvhJoints(const BvhJointNode* node);
// Position of the joint of that bone in hierarchy order (the root is 0), -1 when absent.
int FindBvhJointOrder(const BvhJointNode* root, int bone);

// A finger offset of the default hand in metres (entries 0..23; the right hand mirrors x).
Eigen::Vector3f ScaledDefaultBoneOffset(float handScale, bool rightHand, int entry);

}  // namespace ck
