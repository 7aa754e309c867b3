/*
 * Produces a hierarchy text with CkLib and reads such texts in two unrelated ways, a word scan and
 * Assimp, so that tests can hold one result against the other.
 */
#include "view3d/support/bvh_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "CkLib.h"
#include "solver/api/bvh_reader.h"

namespace bvhtext {

std::string ckHierarchy(int rotationOrder, bool withDisplacement) {
  CkLibRelease();
  CkLibInit();
  CkSetBvhDataFormat(withDisplacement ? 1 : 0, rotationOrder);
  const char* text = CkGetBvhInheritanceTxt(CkCreateAvatar());
  // Copied into a string before the release below, so the result does not lean on library memory.
  // A null text becomes an empty one.
  std::string hierarchy = text != nullptr ? text : "";
  CkLibRelease();
  return hierarchy;
}

std::vector<TextJoint> scanJoints(const std::string& hierarchy) {
  std::vector<TextJoint> joints;
  std::vector<std::string> open;  // the joints whose blocks are open, innermost last
  std::istringstream words(hierarchy);
  std::string word, name;
  bool endSite = false;
  while (words >> word && word != "MOTION") {
    if (word == "ROOT" || word == "JOINT") {
      words >> name;
      endSite = false;
    } else if (word == "End") {
      endSite = true;
    } else if (word == "{") {
      // An end site pushes a blank entry so that its closing brace pops that and not the joint
      // around it.
      open.push_back(endSite ? "" : name);
    } else if (word == "}") {
      if (!open.empty()) open.pop_back();
    } else if (word == "OFFSET" && !open.empty()) {
      TextJoint joint;
      // An end site's block is the innermost; its joint is the one outside it.
      const std::size_t self = open.size() - 1;
      // With Hips, LeftFoot and an end site open, self is 2: the name is LeftFoot (index 1) and
      // the parent Hips (index 0). An end site must therefore sit inside a joint.
      joint.endSite = endSite;
      joint.name = endSite ? open[self - 1] : open[self];
      const std::size_t parent = endSite ? self - 1 : self;
      joint.parent = parent > 0 ? open[parent - 1] : "";
      words >> joint.offset.x() >> joint.offset.y() >> joint.offset.z();
      joints.push_back(joint);
      endSite = false;
    }
  }
  return joints;
}

std::map<std::string, osg::Vec3d> assimpPositions(const std::string& hierarchy,
                                                  const std::vector<float>& frame) {
  const testsupport::BvhFile file =
      testsupport::readBvh(testsupport::makeBvhFile(hierarchy, {frame}));
  std::map<std::string, osg::Vec3d> positions;
  EXPECT_EQ(file.error, "");
  if (file.world.empty()) return positions;
  for (const auto& [name, p] : file.world.front()) {
    // Y up becomes Z up: (0, 1, 0) turns into (0, 0, 1), and (0, 0, 1) into (0, -1, 0).
    positions[name] = osg::Vec3d(p.x, -p.z, p.y);
  }
  return positions;
}

}  // namespace bvhtext
