// The records into which the character library analyses the avatar model and the actors' motion
// skeletons.
#pragma once

#include <osg/MatrixTransform>
#include <osg/Node>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <map>
#include <string>
#include <vector>

namespace Figura {
namespace CommonTypeDef {

// A bone of a motion skeleton as seen from its parent: the child's offset (the translation of its
// skeleton-space matrix right after the skeleton was read) and that offset's length.
struct SBvhBoneVector {
  osg::Vec3f offset;
  float length = 0;  // meaningful once a visitor has written the value
};

// A bone of the avatar model as seen from its parent: the child's offset (the translation of its
// own matrix, in the model's Y-up frame) and that offset's length.
struct SIveBoneVector {
  float length = 0;  // meaningful once a visitor has written the value
  osg::Vec3f offset;
};

// A bone of the avatar model and its joint pieces in child order. Neither is owned: the model
// keeps its nodes alive.
struct SIveBoneNode {
  std::vector<osg::MatrixTransform*> joints;
  osg::MatrixTransform* bone = nullptr;
};

// The avatar model and its analysis.
struct SIveInfo {
  osg::ref_ptr<osg::Node> node;
  std::map<std::string, SIveBoneNode> boneNodes;      // by bone name
  std::map<std::string, SIveBoneVector> boneVectors;  // by "parent&child"
};

}  // namespace CommonTypeDef
}  // namespace Figura
