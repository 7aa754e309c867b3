// CkLib's BVH hierarchy texts, and their joints read with a plain scan of the text (independent
// of the 3D view's own reader).
#pragma once

#include <osg/Vec3d>

#include <map>
#include <string>
#include <vector>

namespace bvhtext {

// The hierarchy text of a fresh CkLib avatar in a rotation order, with or without displacement.
// Initialises and releases the library around the call.
std::string ckHierarchy(int rotationOrder, bool withDisplacement);

// The joints of a hierarchy text in order, each with its OFFSET as written.
struct TextJoint {
  std::string name;
  std::string parent;  // empty for the root
  osg::Vec3d offset;
  bool endSite = false;  // an "End Site" block; name is then the owning joint's
};
std::vector<TextJoint> scanJoints(const std::string& hierarchy);

// What Assimp, an independent BVH reader, makes of the header with this one frame: each joint's
// world position turned to the scene's axes (Z up). Empty with a test failure when it cannot read.
std::map<std::string, osg::Vec3d> assimpPositions(const std::string& hierarchy,
                                                  const std::vector<float>& frame);

}  // namespace bvhtext
