// The visitors that turn the avatar model and an actor's motion skeleton into lookup maps, and the
// node searches of the character build.
#pragma once

#include <osg/NodeVisitor>

#include <map>
#include <string>

#include "animora/skeleton.h"
#include "figura/common_type_def.h"

namespace Figura {

// The name of every joint piece of the avatar model begins with this text.
extern const std::string JointNamePrefix;

// A joint piece's name: longer than the prefix and beginning with it.
bool IsJointPieceName(const std::string& name);

// Removes a motion bone name's prefix: the text up to and including the first "#". False, with
// the name unchanged, when there is no "#".
bool StripNamePrefix(std::string& name);

// The first Animora::Skeleton of the subtree, depth first; null when there is none.
Animora::Skeleton* FindSkeleton(osg::Node* node);
// The first node of the subtree, depth first (each node before its children), whose name contains
// part; an empty part is in every name. Null when there is none.
osg::Node* FindNodeByNamePart(osg::Node* node, const std::string& part);
// Follows first children down from node to the first node whose name, after its first "#", is
// exactly "Hips"; null when the chain ends without one. Other branches are not searched.
osg::Node* FindHipsBone(osg::Node* node);
const osg::Node* FindHipsBone(const osg::Node* node);

// Each visitor visits every node of the tree it is given, keeps the map it fills (owned elsewhere)
// and never clears it: it adds keys or overwrites values. Made with new, held in an osg::ref_ptr
// for one traversal.

// Motion skeleton: every Animora::Bone under its name without prefix (a later bone of the same
// name replaces an earlier one).
class CBvhSkeletonNodeVisitor : public osg::NodeVisitor {
 public:
  explicit CBvhSkeletonNodeVisitor(std::map<std::string, Animora::Bone*>* bones);
  void apply(osg::Node& node) override;

 protected:
  ~CBvhSkeletonNodeVisitor() override;

 private:
  std::map<std::string, Animora::Bone*>* m_bones;
};

// Motion skeleton: for every bone and each of its child bones, the key "parent&child" (names
// without prefix) with the child's offset, the translation of its skeleton-space matrix.
class CBVhCalBoneLenNodeVisitor : public osg::NodeVisitor {
 public:
  explicit CBVhCalBoneLenNodeVisitor(std::map<std::string, CommonTypeDef::SBvhBoneVector>* vectors);
  void apply(osg::Node& node) override;

 protected:
  ~CBVhCalBoneLenNodeVisitor() override;

 private:
  std::map<std::string, CommonTypeDef::SBvhBoneVector>* m_vectors;
};

// Avatar model: every transform that is not a joint piece (a name of exactly "Joint:" counts as
// one here) under its name, with its joint pieces in child order. A second visit rebuilds each
// bone's list.
class CIveSkeletonNodeVisitor : public osg::NodeVisitor {
 public:
  explicit CIveSkeletonNodeVisitor(std::map<std::string, CommonTypeDef::SIveBoneNode>* bones);
  void apply(osg::Node& node) override;

 protected:
  ~CIveSkeletonNodeVisitor() override;

 private:
  std::map<std::string, CommonTypeDef::SIveBoneNode>* m_bones;
};

// Avatar model: for every transform with children and each child transform that is not a joint
// piece, the key "parent&child" (names as they stand) with the child's offset, the translation of
// its own matrix.
class CIveCalBoneLenNodeVisitor : public osg::NodeVisitor {
 public:
  explicit CIveCalBoneLenNodeVisitor(std::map<std::string, CommonTypeDef::SIveBoneVector>* vectors);
  void apply(osg::Node& node) override;

 protected:
  ~CIveCalBoneLenNodeVisitor() override;

 private:
  std::map<std::string, CommonTypeDef::SIveBoneVector>* m_vectors;
};

}  // namespace Figura
