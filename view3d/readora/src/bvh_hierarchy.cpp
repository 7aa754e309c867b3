/*
 * Turns the joints that the BVH text parser delivers into the joint list of a motion skeleton,
 * refusing what such a skeleton cannot use. parseBvhHierarchy runs the parser, then copies joint
 * by joint while working out the nesting depth, and layoutOf checks and orders the channels of
 * each. A fault travels back as text, which the caller tests for being empty.
 */
#include "bvh_hierarchy.h"

#include <utility>

#include "bvh_text/bvh_text_parser.h"

namespace Readora {
namespace {

using Animora::Channel;

// Relies on Channel placing its positions before Xrotation and its rotations from there on.
bool isRotation(Channel channel) { return channel >= Channel::Xrotation; }

// A skeleton's joint takes three rotations, or three positions and three rotations, each axis
// once. The layout keeps their order; without positions a frame with displacement still gives
// them first, x, y, z.
std::string layoutOf(const BvhTextJoint& joint, Animora::JointLayout& layout) {
  const std::size_t count = joint.channels.size();
  if (count != 3 && count != 6) return "joint " + joint.name + " has neither 3 nor 6 channels";
  unsigned seen = 0;
  int rotations = 0;
  for (const BvhChannelType code : joint.channels) {
    if (code == kBvhUnknownChannel) return "a channel of joint " + joint.name + " is unknown";
    // One bit per channel code, so a second Xrotation finds its bit already set.
    const unsigned bit = 1u << static_cast<unsigned>(code);
    if ((seen & bit) != 0) return "a channel of joint " + joint.name + " repeats";
    seen |= bit;
    if (isRotation(static_cast<Channel>(code))) ++rotations;
  }
  // Two rotations and one position pass the count check above and stop here with rotations at 2.
  if (rotations != 3) return "joint " + joint.name + " lacks one of its three rotations";
  // Rotations alone in the order Z, X, Y give withPositions x, y, z positions followed by Z, X, Y,
  // and rotations Z, X, Y.
  int next = 0;
  int rotation = 0;
  if (count == 3) {
    for (Channel position : {Channel::Xposition, Channel::Yposition, Channel::Zposition}) {
      layout.withPositions[next++] = position;
    }
  }
  for (const BvhChannelType code : joint.channels) {
    const auto channel = static_cast<Channel>(code);
    layout.withPositions[next++] = channel;
    if (isRotation(channel)) layout.rotations[rotation++] = channel;
  }
  return std::string();
}

}  // namespace

std::string parseBvhHierarchy(std::string_view text, std::vector<BvhJoint>& joints) {
  joints.clear();
  BvhTextParser parser;
  std::string fault;
  if (!parser.readHierarchy(text, &fault)) return fault;

  // The parser's joints stand in hierarchy order, each parent before its children.
  std::vector<BvhJoint> read(parser.jointCount());
  std::vector<int> depths(parser.jointCount(), 0);
  for (std::size_t i = 0; i < parser.jointCount(); ++i) {
    const BvhTextJoint& source = *parser.joint(i);
    BvhJoint& joint = read[i];
    joint.name = source.name;
    if (source.parent != nullptr) {
      joint.parent = static_cast<int>(source.parent->index);
      // The parent's depth is final because it stands earlier in the list. The root has 0, so a
      // chain of 256 joints ends at 255 and passes; one more is refused.
      depths[i] = depths[source.parent->index] + 1;
      if (depths[i] >= kMaxJointDepth) return "the joints nest too deeply";
    }
    joint.offset.set(source.offset[0], source.offset[1], source.offset[2]);
    const std::string layoutFault = layoutOf(source, joint.layout);
    if (!layoutFault.empty()) return layoutFault;
    joint.hasEndSite = source.hasEndSite;
    joint.endSite.set(source.endSiteOffset[0], source.endSiteOffset[1], source.endSiteOffset[2]);
  }
  // Handed over only once all joints have passed, so a fault above leaves joints empty.
  joints = std::move(read);
  return std::string();
}

}  // namespace Readora
