// The fixed part of the scene: the root, the shadowed scene with the ground, the origin marker and
// the group where the characters hang, and an environment group.
#pragma once

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/ref_ptr>
#include <osgShadow/ShadowedScene>

namespace Viewra {

// The masks the shadowed scene's traversals use: the ground receives (node mask 2), the actors'
// skeletons cast (node mask 1). With shadows off every node takes part in both.
constexpr unsigned int kReceivesShadowMask = 2;
constexpr unsigned int kCastsShadowMask = 1;
constexpr unsigned int kNoShadowMask = 3;
constexpr unsigned int kGroundNodeMask = 2;

// Builds the scene and registers every node in the scene registry; the switches start as the
// render-state registry says. Returns the root (the views hold it as their scene data).
osg::ref_ptr<osg::Group> buildSceneRoot();

// The checkerboard ground: 100 x 100 cells of 100 units in the plane z = 0, centred on the origin.
osg::ref_ptr<osg::Geode> makeGround();

// A red cross of two bars 2 * halfLength long and 2 * halfWidth wide, at the given height.
osg::ref_ptr<osg::Geometry> makeOriginMarker(float halfLength, float halfWidth, float height);

// Shadows on: a fresh soft shadow map and the casting and receiving masks; off: no technique.
void applyShadowState(osgShadow::ShadowedScene& scene, bool shadowsOn);

}  // namespace Viewra
