/*
 * Searches scene graphs for single nodes and fills lookup maps from whole trees. The searches stop
 * at the first match, while the visitors go on to the end and write into a map the caller owns.
 * Motion bones are keyed by the name after the first "#"; avatar transforms keep their full names
 * and are told apart from joint pieces by the "Joint:" prefix. Each apply has to call traverse
 * itself, or the walk would stop at that node.
 */
#include "skeleton_node_visitors.h"

#include <osg/MatrixTransform>

#include <cmath>

namespace Figura {

const std::string JointNamePrefix = "Joint:";

namespace {

bool beginsWithJointPrefix(const std::string& name) {
  // A name shorter than the prefix, even an empty one, is compared as far as it goes and simply
  // does not match.
  return name.compare(0, JointNamePrefix.size(), JointNamePrefix) == 0;
}

// A bone's name with its prefix removed, when it has one.
std::string strippedName(const osg::Node& node) {
  std::string name = node.getName();
  StripNamePrefix(name);
  return name;
}

}  // namespace

bool IsJointPieceName(const std::string& name) {
  return name.size() > JointNamePrefix.size() && beginsWithJointPrefix(name);
}

// Only the first "#" counts: "a#b#Hips" becomes "b#Hips", and "a#" becomes empty.
bool StripNamePrefix(std::string& name) {
  const std::size_t hash = name.find('#');
  if (hash == std::string::npos) return false;
  name.erase(0, hash + 1);
  return true;
}

// The pointer found is borrowed: it is good only while something keeps the tree alive.
Animora::Skeleton* FindSkeleton(osg::Node* node) {
  if (node == nullptr) return nullptr;
  if (auto* skeleton = dynamic_cast<Animora::Skeleton*>(node)) return skeleton;
  if (osg::Group* group = node->asGroup()) {
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
      if (Animora::Skeleton* found = FindSkeleton(group->getChild(i))) return found;
    }
  }
  return nullptr;
}

osg::Node* FindNodeByNamePart(osg::Node* node, const std::string& part) {
  if (node == nullptr) return nullptr;
  // Matches anywhere in the name, so "Spine" also finds "Spine1" if that node comes first.
  if (node->getName().find(part) != std::string::npos) return node;
  if (osg::Group* group = node->asGroup()) {
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
      if (osg::Node* found = FindNodeByNamePart(group->getChild(i), part)) return found;
    }
  }
  return nullptr;
}

const osg::Node* FindHipsBone(const osg::Node* node) {
  while (node != nullptr) {
    const std::string& name = node->getName();
    const std::size_t hash = name.find('#');
    // The rest of the name must match in full: "a#Hips" fits, "a#Hips2" and "a#b#Hips" do not. A
    // "#" at the very end is fine, since comparing from the end of a string is allowed.
    if (hash != std::string::npos && name.compare(hash + 1, std::string::npos, "Hips") == 0) {
      return node;
    }
    const osg::Group* group = node->asGroup();
    if (group == nullptr || group->getNumChildren() == 0) return nullptr;
    node = group->getChild(0);
  }
  return nullptr;
}

osg::Node* FindHipsBone(osg::Node* node) {
  // The cast to const selects the other overload; without it this function would call itself
  // forever. Removing const afterwards is sound because the caller passed a non-const node.
  return const_cast<osg::Node*>(FindHipsBone(static_cast<const osg::Node*>(node)));
}

CBvhSkeletonNodeVisitor::CBvhSkeletonNodeVisitor(std::map<std::string, Animora::Bone*>* bones)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_bones(bones) {}
CBvhSkeletonNodeVisitor::~CBvhSkeletonNodeVisitor() = default;

// Overriding this one overload is enough: osg::NodeVisitor's versions for groups and transforms
// fall back to it. The map gets plain pointers, which do not keep the bones alive.
void CBvhSkeletonNodeVisitor::apply(osg::Node& node) {
  if (auto* bone = dynamic_cast<Animora::Bone*>(&node)) (*m_bones)[strippedName(*bone)] = bone;
  traverse(node);
}

CBVhCalBoneLenNodeVisitor::CBVhCalBoneLenNodeVisitor(
    std::map<std::string, CommonTypeDef::SBvhBoneVector>* vectors)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_vectors(vectors) {}
CBVhCalBoneLenNodeVisitor::~CBVhCalBoneLenNodeVisitor() = default;

void CBVhCalBoneLenNodeVisitor::apply(osg::Node& node) {
  if (auto* parent = dynamic_cast<Animora::Bone*>(&node)) {
    const std::string parentName = strippedName(*parent);
    for (unsigned i = 0; i < parent->getNumChildren(); ++i) {
      const auto* child = dynamic_cast<const Animora::Bone*>(parent->getChild(i));
      if (child == nullptr) continue;
      const osg::Vec3f offset(child->getMatrixInSkeletonSpace().getTrans());
      // Bones "a#Hips" and "a#Spine" give the key "Hips&Spine". A key met again reuses its entry,
      // and both fields are overwritten.
      CommonTypeDef::SBvhBoneVector& vector = (*m_vectors)[parentName + "&" + strippedName(*child)];
      vector.offset = offset;
      vector.length =
          std::sqrt(offset.x() * offset.x() + offset.y() * offset.y() + offset.z() * offset.z());
    }
  }
  traverse(node);
}

CIveSkeletonNodeVisitor::CIveSkeletonNodeVisitor(
    std::map<std::string, CommonTypeDef::SIveBoneNode>* bones)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_bones(bones) {}
CIveSkeletonNodeVisitor::~CIveSkeletonNodeVisitor() = default;

void CIveSkeletonNodeVisitor::apply(osg::Node& node) {
  auto* bone = dynamic_cast<osg::MatrixTransform*>(&node);
  // For the visited node a name of exactly the prefix also marks a joint piece.
  if (bone != nullptr && !beginsWithJointPrefix(bone->getName())) {
    CommonTypeDef::SIveBoneNode& entry = (*m_bones)[bone->getName()];
    // Transforms of the same name share an entry. Clearing first lets the later one replace the
    // pieces instead of adding to them, which keeps the list in step with entry.bone.
    entry.joints.clear();
    entry.bone = bone;
    for (unsigned i = 0; i < bone->getNumChildren(); ++i) {
      auto* piece = dynamic_cast<osg::MatrixTransform*>(bone->getChild(i));
      // Only direct children are listed. Under "LeftArm", "Joint:LeftArm&LeftForeArm#Inner$" is a
      // piece, while "LeftForeArm" gets its own entry when the walk reaches it.
      if (piece != nullptr && IsJointPieceName(piece->getName())) entry.joints.push_back(piece);
    }
  }
  traverse(node);
}

CIveCalBoneLenNodeVisitor::CIveCalBoneLenNodeVisitor(
    std::map<std::string, CommonTypeDef::SIveBoneVector>* vectors)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_vectors(vectors) {}
CIveCalBoneLenNodeVisitor::~CIveCalBoneLenNodeVisitor() = default;

void CIveCalBoneLenNodeVisitor::apply(osg::Node& node) {
  auto* parent = dynamic_cast<osg::MatrixTransform*>(&node);
  if (parent != nullptr) {
    for (unsigned i = 0; i < parent->getNumChildren(); ++i) {
      const auto* child = dynamic_cast<const osg::MatrixTransform*>(parent->getChild(i));
      // Only the child's name is tested, with the strict rule, so a child named exactly "Joint:"
      // still gets a vector here.
      if (child == nullptr || IsJointPieceName(child->getName())) continue;
      const osg::Vec3d offset = child->getMatrix().getTrans();
      CommonTypeDef::SIveBoneVector& vector =
          (*m_vectors)[parent->getName() + "&" + child->getName()];
      // The length is worked out in double and then narrowed: an offset of (-9.5, -5, 0) gives
      // about 10.74.
      vector.length = static_cast<float>(offset.length());
      vector.offset = osg::Vec3f(offset);
    }
  }
  traverse(node);
}

}  // namespace Figura
