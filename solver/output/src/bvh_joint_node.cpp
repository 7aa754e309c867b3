/*
 * Builds the tree of BVH joints, sizes it from body measurements, and writes both the hierarchy
 * text and the flat list of channel values for a frame. BuildBvhSkeleton makes the tree,
 * UpdateBvhJointOffsets must then fill offsets and channel settings, and after that the text and
 * the values can be produced. Both walk the tree in the same pre-order and choose 6 or 3 channels
 * by the same test, which keeps each value under its channel. Nodes hold metres, while the text
 * and the offset arrays hold centimetres. A parent owns its children, and a null parent marks the
 * root.
 */
#include "ck/output/bvh_joint_node.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ck {
namespace {

// Negation that never yields -0.0, so that a zero length prints as "0.000", not "-0.000".
float neg(float v) { return 0.0f - v; }

// Offsets of the default left hand in centimetres: the finger joints in hierarchy order (0..18),
// then the tips of thumb, index, middle, ring and pinky (19..23).
constexpr float kDefaultFingerOffsets[24][3] = {
    {3.378f, 0.258f, 4.235f},
    {4.998f, 0, 0},
    {3.472f, 0, 0},
    {4.375f, 0.69f, 2.685f},
    {7.08f, -0.124f, 1.356f},
    {4.912f, 0, 0},
    {2.785f, 0, 0},
    {4.59f, 0.702f, 1.027f},
    {7.022f, -0.114f, 0.426f},
    {5.36f, 0, 0},
    {3.36f, 0, 0},
    {4.567f, 0.73f, -0.175f},
    {6.29f, -0.03f, -0.65f},
    {4.6718f, 0, 0},
    {3.241f, 0, 0},
    {4.29f, 0.637f, -1.631f},
    {5.62f, -0.03f, -1.48f},
    {3.741f, 0, 0},
    {2.364f, 0, 0},
    {2.977f, 0, 0},
    {2.45f, 0, 0},
    {2.68f, 0, 0},
    {2.52f, 0, 0},
    {2.233f, 0, 0},
};

// One finger of the right hand: its joints are consecutive bones and take consecutive entries of
// the default table; the last joint's end site is the finger's tip entry. The left hand's bones
// are the right hand's plus 31.
struct FingerChain {
  // Right-hand bone number; callers add 31 for the left hand.
  int firstBone;
  int joints;
  // Table entry of the first joint; joint k of the chain uses firstEntry + k.
  int firstEntry;
  int tipEntry;
};
// The thumb has 3 joints and each finger 4, 19 per hand, which matches table entries 0 to 18. The
// bone numbers between chains, such as 28 and 33, have no joint.
constexpr FingerChain kFingerChains[] = {
    {25, 3, 0, 19}, {29, 4, 3, 20}, {34, 4, 7, 21}, {39, 4, 11, 22}, {44, 4, 15, 23},
};
constexpr int kLeftHandBoneShift = 31;

// Entry of a finger joint and of its end site; false for a bone that is no finger joint.
bool fingerEntries(int bone, int& entry, int& endEntry, bool& rightHand) {
  // Bone 62 fails with shift 0; with shift 31 the index chain gives k = 62 - 31 - 29 = 2, so entry
  // 5 and end entry 6. Bone 63 is the last joint, with entry 6 and tip entry 20.
  for (int shift : {0, kLeftHandBoneShift}) {
    for (const FingerChain& chain : kFingerChains) {
      const int k = bone - shift - chain.firstBone;
      if (k < 0 || k >= chain.joints) continue;
      entry = chain.firstEntry + k;
      endEntry = k + 1 < chain.joints ? entry + 1 : chain.tipEntry;
      rightHand = shift == 0;
      return true;
    }
  }
  // The output arguments are left untouched here, so callers may use them only after a true
  // result.
  return false;
}

// Links bones by number, since the nodes do not exist yet when the table is made.
struct ChainLink {
  int bone;
  int parentBone;  // -1: the root
};

// The 59 joints in hierarchy order with the bone of their parent joint; appending them in this
// order reproduces the pre-order of the tree.
std::vector<ChainLink> skeletonLinks() {
  // These 13 joints and 23 for each arm with its hand make the 59.
  std::vector<ChainLink> links = {
      {kHips, -1},
      {kRightUpLeg, kHips},
      {kRightLeg, kRightUpLeg},
      {kRightFoot, kRightLeg},
      {kLeftUpLeg, kHips},
      {kLeftLeg, kLeftUpLeg},
      {kLeftFoot, kLeftLeg},
      {kSpine, kHips},
      {kSpine1, kSpine},
      {kSpine2, kSpine1},
      {kSpine3, kSpine2},
      {kNeck, kSpine3},
      {kHead, kNeck},
  };
  // Relies on consecutive bone numbers from shoulder to hand. Each finger chain starts at the
  // hand, not at the end of the previous chain.
  auto arm = [&](int shoulder, int hand, int shift) {
    links.push_back({shoulder, kSpine3});
    for (int b = shoulder + 1; b <= hand; ++b) links.push_back({b, b - 1});
    for (const FingerChain& chain : kFingerChains) {
      const int first = chain.firstBone + shift;
      links.push_back({first, hand});
      for (int b = first + 1; b < first + chain.joints; ++b) links.push_back({b, b - 1});
    }
  };
  arm(kRightShoulder, kRightHand, 0);
  arm(kLeftShoulder, kLeftHand, kLeftHandBoneShift);
  return links;
}

void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats in two passes: the first only measures, the second writes into the grown string. A
// negative result or an empty text leaves the string as it was.
void appendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring call uses up its argument list, so it gets a copy and the original stays fresh
  // for the second call.
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed > 0) {
    const std::size_t start = out.size();
    // One extra char takes the terminator that vsnprintf writes; the last resize drops it again.
    // Five chars added to ten grow the string to 16, then cut it to 15.
    out.resize(start + static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(&out[start], static_cast<std::size_t>(needed) + 1, format, args);
    out.resize(start + static_cast<std::size_t>(needed));
  }
  va_end(args);
}

// The count must not be negative, as the cast would turn it into a huge size.
void appendBlanks(std::string& out, int count) { out.append(static_cast<std::size_t>(count), ' '); }

void appendOffsetLine(std::string& out, int blanks, const Eigen::Vector3f& metres) {
  appendBlanks(out, blanks);
  appendFormat(out, "OFFSET %0.3f %0.3f %0.3f\n", static_cast<double>(metres.x() * 100.0f),
               static_cast<double>(metres.y() * 100.0f), static_cast<double>(metres.z() * 100.0f));
}

// Writes a joint's own lines, then its children, then the closing brace, so nesting follows the
// recursion. A joint at depth 2 has its name at column 8 and its OFFSET at column 12.
void writeHierarchy(const BvhJointNode& node, int depth, std::string& out) {
  const int indent = 4 * depth;
  const bool root = node.Parent() == nullptr;
  if (root) {
    appendFormat(out, "HIERARCHY\nROOT %s\n{\n", node.name);
  } else {
    appendBlanks(out, indent);
    appendFormat(out, "JOINT %s\n", node.name);
    appendBlanks(out, indent);
    out += "{\n";
  }
  appendOffsetLine(out, indent + 4, node.offset);
  const char* rotation = RotationOrderChannels(node.rotationOrder);
  // A null string must not reach %s, so an order without channel names prints nothing in their
  // place.
  if (rotation == nullptr) rotation = "";
  appendBlanks(out, indent + 4);
  if (root || node.hasPosition) {
    appendFormat(out, "CHANNELS %d %s%s\n", 6, "Xposition Yposition Zposition ", rotation);
  } else {
    appendFormat(out, "CHANNELS %d %s%s\n", 3, rotation, "");
  }
  // Only a leaf gets an End Site; the endSite of an inner joint is never printed.
  if (node.ChildCount() > 0) {
    for (int i = 0; i < node.ChildCount(); ++i) writeHierarchy(*node.Child(i), depth + 1, out);
  } else {
    appendBlanks(out, indent + 4);
    out += "End Site\n";
    appendBlanks(out, indent + 4);
    out += "{\n";
    appendOffsetLine(out, indent + 8, node.endSite);
    appendBlanks(out, indent + 4);
    out += "}\n";
  }
  appendBlanks(out, indent);
  out += "}\n";
}

// Appends values in the order of the CHANNELS lines: position first where there is one, then
// rotation. The running count is shared by the whole recursion.
void collectFrameValues(const BvhJointNode& node, const float positions[][3],
                        const float rotations[][3], float* out, int capacity, int& count) {
  const bool root = node.Parent() == nullptr;
  const int needed = (root || node.hasPosition) ? 6 : 3;
  // A joint is written whole or not at all, and leaving here also skips its subtree, so the buffer
  // never ends inside a joint.
  if (!isValidBone(node.bone) || count + needed > capacity) return;
  if (needed == 6) {
    for (int k = 0; k < 3; ++k) out[count++] = positions[node.bone][k];
  }
  for (int k = 0; k < 3; ++k) out[count++] = rotations[node.bone][k];
  for (int i = 0; i < node.ChildCount(); ++i) {
    collectFrameValues(*node.Child(i), positions, rotations, out, capacity, count);
  }
}

// Position counts the nodes entered so far, which gives the pre-order index: hips 0, right thigh
// 1, right shin 2, right foot 3, left thigh 4.
int orderOf(const BvhJointNode* node, int bone, int& position) {
  if (node->bone == bone) return position;
  for (int i = 0; i < node->ChildCount(); ++i) {
    ++position;
    const int found = orderOf(node->Child(i), bone, position);
    if (found >= 0) return found;
  }
  return -1;
}

// Counts n down by one for each node passed, the reverse of orderOf. The shared reference carries
// the count from one subtree to the next, so n = 4 passes the right leg and stops at the left
// thigh.
const BvhJointNode* findByOrder(const BvhJointNode* node, int& n) {
  if (n == 0) return node;
  --n;
  for (int i = 0; i < node->ChildCount(); ++i) {
    if (const BvhJointNode* found = findByOrder(node->Child(i), n)) return found;
  }
  return nullptr;
}

}  // namespace

BvhJointNode::BvhJointNode(int bone_) : bone(bone_) {
  // A name longer than the array is cut to fit and still terminated.
  std::snprintf(name, sizeof name, "%s", standardBoneName(bone_));
}

// Takes ownership of a non-null child and hands this node's channel settings to it, but not to
// nodes already below it. The returned pointer survives later additions, because the vector moves
// only the owning pointers.
BvhJointNode* BvhJointNode::AddChild(std::unique_ptr<BvhJointNode> child) {
  child->parent_ = this;
  child->hasPosition = hasPosition;
  child->rotationOrder = rotationOrder;
  children_.push_back(std::move(child));
  return children_.back().get();
}

// Looks at direct children only; a deeper node gives null and stays in place. The caller receives
// ownership, so ignoring the result destroys the whole subtree.
std::unique_ptr<BvhJointNode> BvhJointNode::RemoveNode(BvhJointNode* child) {
  if (child == nullptr || child == this) return nullptr;
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() != child) continue;
    std::unique_ptr<BvhJointNode> detached = std::move(*it);
    children_.erase(it);
    // Without a parent the detached node counts as a root and would be written with six channels.
    detached->parent_ = nullptr;
    return detached;
  }
  return nullptr;
}

// Turns table centimetres into metres and shrinks them to 0.8. With handScale 1, entry 1 gives x =
// 4.998 * 0.01 * 0.8 = 0.040 m, and -0.040 m for the right hand. The entry must lie in 0 to 23, as
// it is not checked.
Eigen::Vector3f ScaledDefaultBoneOffset(float handScale, bool rightHand, int entry) {
  const float* e = kDefaultFingerOffsets[entry];
  const float x = rightHand ? neg(e[0]) : e[0];
  return {handScale * x * 0.01f * 0.8f, handScale * e[1] * 0.01f * 0.8f,
          handScale * e[2] * 0.01f * 0.8f};
}

// An offset runs from the parent joint to this one, so it mostly uses the parent's length, while
// length and endSite describe the bone itself. False means the bone is neither a finger joint nor
// a body segment, and the node is unchanged.
bool BvhJointNode::ComputeOffsets(const SegmentLengths& lengths, float handScale) {
  const auto& a = lengths.firstPart;
  const auto& b = lengths.secondPart;
  auto s = [&](int i) { return a[static_cast<std::size_t>(i)] + b[static_cast<std::size_t>(i)]; };
  const float halfHip = lengths.hipWidth / 2.0f;
  // The shoulders sit a tenth of the shoulder width in from the arms, two thirds up Spine3.
  const double shoulderInset = (static_cast<double>(s(kRightShoulder)) + s(kLeftShoulder)) / 10.0;
  const float shoulderHeight = static_cast<float>(2.0 * s(kSpine3) / 3.0);

  int entry = 0;
  int endEntry = 0;
  bool rightHand = false;
  // Fingers depend on handScale alone and ignore the measured lengths. For an inner joint endSite
  // is the offset of the next joint, so length is the distance to it.
  if (fingerEntries(bone, entry, endEntry, rightHand)) {
    offset = ScaledDefaultBoneOffset(handScale, rightHand, entry);
    endSite = ScaledDefaultBoneOffset(handScale, rightHand, endEntry);
    length = ::ck::length(endSite);
    return true;
  }
  if (bone < 0 || bone >= kSegmentCount) return false;

  length = s(bone);
  switch (bone) {
    case kHips:
      offset = {0, lengths.hipHeight, 0};
      break;
    case kRightUpLeg:
      // The two parts of the hips are split: the thighs hang the first part below the hip joint
      // and the spine starts the second part above it.
      offset = {neg(halfHip), neg(a[kHips]), 0};
      break;
    case kLeftUpLeg:
      offset = {halfHip, neg(a[kHips]), 0};
      break;
    case kRightLeg:
    case kRightFoot:
    case kLeftLeg:
    case kLeftFoot:
      // Limbs are numbered outwards, so bone - 1 is the parent and its full length separates the
      // two joints.
      offset = {0, neg(s(bone - 1)), 0};
      break;
    case kSpine:
      offset = {0, b[kHips], 0};
      break;
    case kSpine1:
    case kSpine2:
    case kSpine3:
    case kNeck:
    case kHead:
      // Relies on the trunk being numbered from the head down, where bone + 1 is the parent.
      offset = {0, s(bone + 1), 0};
      break;
    case kRightShoulder:
      offset = {static_cast<float>(0.0 - shoulderInset), shoulderHeight, 0};
      break;
    case kLeftShoulder:
      offset = {static_cast<float>(shoulderInset), shoulderHeight, 0};
      break;
    case kRightArm:
      // The inset is taken back off the shoulder length. With both shoulders 0.20 m the inset is
      // 0.04 and this offset 0.16, so the arm still starts 0.20 m from the middle.
      offset = {static_cast<float>(0.0 - (s(kRightShoulder) - shoulderInset)), 0, 0};
      break;
    case kLeftArm:
      offset = {static_cast<float>(s(kLeftShoulder) - shoulderInset), 0, 0};
      break;
    case kRightForeArm:
    case kRightHand:
      offset = {neg(s(bone - 1)), 0, 0};
      break;
    case kLeftForeArm:
    case kLeftHand:
      offset = {s(bone - 1), 0, 0};
      break;
    default:
      break;
  }
  if (bone == kRightFoot || bone == kLeftFoot) {
    // The toe end lies a foot length forward and a heel height below the ankle.
    endSite = {0, neg(lengths.heelHeight), s(bone)};
  } else if (bone == kHead) {
    endSite = {0, s(kHead), 0};
  }
  return true;
}

std::unique_ptr<BvhJointNode> BuildBvhSkeleton() {
  auto root = std::make_unique<BvhJointNode>(kHips);
  for (const ChainLink& link : skeletonLinks()) {
    // The hips entry is already there as the root.
    if (link.parentBone < 0) continue;
    // The parent is the latest joint of that bone, which the pre-order table has just appended.
    FindBvhJoint(root.get(), link.parentBone)->AddChild(std::make_unique<BvhJointNode>(link.bone));
  }
  return root;
}

// Gives the whole tree one channel setting, so it must run again after a change of displacement or
// rotation order and before new text is written. Null lengths keep the old offsets but still copy
// them out.
void UpdateBvhJointOffsets(const BvhOffsetInputs& inputs, BvhJointNode* node,
                           Eigen::Vector3f boneOffsets[kBoneCount]) {
  if (node == nullptr) return;
  node->hasPosition = inputs.withDisplacement != 0;
  node->rotationOrder = inputs.rotationOrder;
  if (inputs.lengths != nullptr) node->ComputeOffsets(*inputs.lengths, inputs.handScale);
  if (isValidBone(node->bone)) boneOffsets[node->bone] = node->offset * 100.0f;
  for (int i = 0; i < node->ChildCount(); ++i) {
    UpdateBvhJointOffsets(inputs, node->Child(i), boneOffsets);
  }
}

// Fills the array by pre-order position and not by bone number, with an extra entry after each
// leaf for its end site: 59 joints and 13 leaves give 72. The caller sets count to its start
// value.
void CollectBvhJointOffsets(const BvhJointNode* node, const Eigen::Vector3f boneOffsets[kBoneCount],
                            Eigen::Vector3f tposeOffsets[kBoneCount], int& count) {
  if (node == nullptr || count >= kBoneCount) return;
  tposeOffsets[count++] =
      isValidBone(node->bone) ? boneOffsets[node->bone] : Eigen::Vector3f::Zero();
  if (node->ChildCount() == 0) {
    if (count < kBoneCount) tposeOffsets[count++] = node->endSite * 100.0f;
    return;
  }
  for (int i = 0; i < node->ChildCount(); ++i) {
    CollectBvhJointOffsets(node->Child(i), boneOffsets, tposeOffsets, count);
  }
}

// Expects offsets and channel settings to be up to date. The text stops after the MOTION line and
// a blank line; values come from WriteFrameValues.
std::string BuildBvhHierarchyText(const BvhJointNode& root) {
  std::string text;
  text.reserve(24 * 1024);
  writeHierarchy(root, 0, text);
  text += "MOTION\n\n";
  return text;
}

// Returns the number of floats written. The full tree needs 59 * 6 = 354 with positions on each
// joint, or 6 + 58 * 3 = 180 with the root's alone; a smaller capacity gives fewer.
int WriteFrameValues(const BvhJointNode& root, const float positions[][3],
                     const float rotations[][3], float* out, int capacity) {
  int count = 0;
  collectFrameValues(root, positions, rotations, out, capacity, count);
  return count;
}

BvhJointNode* FindBvhJoint(BvhJointNode* node, int bone) {
  if (node == nullptr) return nullptr;
  if (node->bone == bone) return node;
  for (int i = 0; i < node->ChildCount(); ++i) {
    if (BvhJointNode* found = FindBvhJoint(node->Child(i), bone)) return found;
  }
  return nullptr;
}

const BvhJointNode* FindBvhJoint(const BvhJointNode* node, int bone) {
  // The search changes no node, and the result becomes const again on return, so the cast lets
  // both versions share one walk.
  return FindBvhJoint(const_cast<BvhJointNode*>(node), bone);
}

BvhJointNode* FindBvhJointByName(BvhJointNode* node, const char* name) {
  if (node == nullptr || name == nullptr) return nullptr;
  // The match is exact and case-sensitive; the first hit in pre-order wins.
  if (std::strcmp(node->name, name) == 0) return node;
  for (int i = 0; i < node->ChildCount(); ++i) {
    if (BvhJointNode* found = FindBvhJointByName(node->Child(i), name)) return found;
  }
  return nullptr;
}

// Order 0 is the root itself, and an n past the last joint gives null.
const BvhJointNode* FindBvhJointByOrder(const BvhJointNode* root, int n) {
  if (root == nullptr || n < 0) return nullptr;
  return findByOrder(root, n);
}

bool ContainsBvhJoint(const BvhJointNode* node, int bone) {
  return FindBvhJoint(node, bone) != nullptr;
}

float GetBvhJointLength(const BvhJointNode* root, int bone) {
  const BvhJointNode* joint = FindBvhJoint(root, bone);
  // A missing joint reads as 0, the same as a joint whose length is zero.
  return joint != nullptr ? joint->length : 0.0f;
}

// Counts the node itself, so a leaf gives 1 and the full skeleton 59; end sites are not counted.
int CountBvhJoints(const BvhJointNode* node) {
  if (node == nullptr) return 0;
  int count = 1;
  for (int i = 0; i < node->ChildCount(); ++i) count += CountBvhJoints(node->Child(i));
  return count;
}

}  // namespace ck

namespace ck {

// The inverse of FindBvhJointByOrder. A bone without a joint gives -1, which that function answers
// with null.
int FindBvhJointOrder(const BvhJointNode* root, int bone) {
  if (root == nullptr) return -1;
  int position = 0;
  return orderOf(root, bone, position);
}

}  // namespace ck
