// The avatar model that dresses every actor's motion skeleton.
#pragma once

#include <osg/Group>
#include <osg/Vec3d>
#include <osg/Vec4f>
#include <osg/ref_ptr>

#include <string>
#include <vector>

namespace avatarmodel {

// One bone of the model: its name, its parent's name (empty for the root) and its offset from
// the parent, centimetres, Y up (+x the body's left, +z its front), the body standing in the T
// pose. Parents come before their children.
struct AvatarBone {
  std::string name;
  std::string parent;
  osg::Vec3d offset;
};

// The bones: the 59 joints of the solver's BVH skeleton, nested as its tree, with proportions of
// their own, and the prop bones "Props0" to "Props4" under the hips.
const std::vector<AvatarBone>& avatarBones();

// The one colour of every piece: a warm sand that neither the grey ground, the dark background
// nor the red and blue contact markers have.
const osg::Vec4f& avatarColor();

// Builds the model: a group holding the root bone; every bone an osg::MatrixTransform whose
// matrix is the translation by its offset, its joint pieces first, then its child bones. A joint
// piece is an osg::MatrixTransform named "Joint:" + base + optional "#" tag + "$" over one geode
// with one geometry (vertices, normals, the colour). Limb segments ("Parent&Child#Inner$" on the
// parent bone, "#Outer$" for the fingers) are capsules centred on the origin along the child's
// offset and as long as it, placed by their matrix in the middle of the bone; every other piece
// (torso, head, hands, feet, finger tips, props) keeps its place in its own matrix.
osg::ref_ptr<osg::Group> buildAvatarModel();

}  // namespace avatarmodel
