/*
 * Builds the scene tree with its switches set from the render-state registry, and registers the
 * nodes. addSceneView later fetches the root and the default group from there as scene data and
 * orbit centre, so buildSceneRoot has to run before it. The ground and the marker hang under
 * switches inside the shadowed scene, beside the characters' group, while the environment group is
 * a sibling of that scene and stays out of its shadow passes. applyShadowState takes the scene as
 * an argument and can be called again after the build.
 */
#include "scene_root.h"

#include <osg/CullFace>
#include <osg/PolygonOffset>
#include <osg/ShadeModel>
#include <osg/Switch>
#include <osgShadow/ShadowSettings>
#include <osgShadow/SoftShadowMap>
#include <osgUtil/SmoothingVisitor>

#include "shared_state_access.h"
#include "statura/viewra_state_manager.h"

namespace Viewra {

namespace {

// The half extent is 100 * 100 / 2 = 5000, so the ground runs from -5000 to 5000 in x and y. Its
// 101 * 101 = 10201 vertices are addressed by 16-bit strip indices, which reach 65535, so a much
// finer grid needs a wider index type.
constexpr int kGroundCells = 100;
constexpr float kGroundCellSize = 100.0f;
constexpr float kGroundHalfExtent = kGroundCells * kGroundCellSize / 2;

// The switch takes its own reference to the child, so a temporary ref_ptr may be passed, as
// buildSceneRoot does.
osg::ref_ptr<osg::Switch> makeSwitch(osg::Node* child, bool visible) {
  osg::ref_ptr<osg::Switch> node = new osg::Switch;
  node->addChild(child, visible);
  return node;
}

// Static geometry lives in buffer objects rather than display lists: Mesa's display lists of quad
// strips leak in the driver.
void useBufferObjects(osg::Geometry& geometry) {
  geometry.setUseDisplayList(false);
  geometry.setUseVertexBufferObjects(true);
}

}  // namespace

osg::ref_ptr<osg::Geode> makeGround() {
  constexpr int side = kGroundCells + 1;
  osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
  vertices->reserve(side * side);
  colors->reserve(side * side);
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      // Vertex (i, j) gets index side * i + j, counted from the corner with the largest x and y:
      // (0, 0) lies at (5000, 5000) and (1, 2), index 103, at (4800, 4900).
      vertices->push_back(osg::Vec3(kGroundHalfExtent - kGroundCellSize * j,
                                    kGroundHalfExtent - kGroundCellSize * i, 0.0f));
      // The parity flips with each step along a row or a column, so the same corner of two
      // adjacent cells has different greys.
      colors->push_back((i + j) % 2 == 0 ? osg::Vec4(0.5f, 0.5f, 0.5f, 1.0f)
                                         : osg::Vec4(0.4f, 0.4f, 0.4f, 1.0f));
    }
  }

  osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  geometry->setVertexArray(vertices);
  geometry->setColorArray(colors, osg::Array::BIND_PER_VERTEX);
  osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
  normals->push_back(osg::Vec3(0.0f, 0.0f, 1.0f));
  geometry->setNormalArray(normals, osg::Array::BIND_OVERALL);
  // One strip per row of cells, each cell a quad of the row below and the row above.
  for (int i = 0; i < kGroundCells; ++i) {
    osg::ref_ptr<osg::DrawElementsUShort> strip = new osg::DrawElementsUShort(GL_QUAD_STRIP);
    strip->reserve(2 * side);
    for (int k = 0; k < side; ++k) {
      // The row with the smaller y goes first so that the quads wind anticlockwise seen from
      // above. Strip 0 starts 101, 0, 102, 1, which is (5000, 4900), (5000, 5000), (4900, 4900),
      // (4900, 5000). With the two pushes swapped, the back-face culling below would hide the
      // ground from above.
      strip->push_back(static_cast<unsigned short>(side * (i + 1) + k));
      strip->push_back(static_cast<unsigned short>(side * i + k));
    }
    geometry->addPrimitiveSet(strip);
  }
  osgUtil::SmoothingVisitor::smooth(*geometry, osg::PI);
  useBufferObjects(*geometry);

  // Flat shading gives every cell the colour of one of its corners: a checkerboard of two greys.
  osg::StateSet* state = geometry->getOrCreateStateSet();
  state->setAttribute(new osg::ShadeModel(osg::ShadeModel::FLAT));
  state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  // Traversal masks are ANDed with this one: 2 & kReceivesShadowMask is 2, so the ground receives,
  // and 2 & kCastsShadowMask is 0, so it is skipped as a caster.
  geometry->setNodeMask(kGroundNodeMask);

  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(geometry);
  geode->getOrCreateStateSet()->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK),
                                                     osg::StateAttribute::ON);
  return geode;
}

osg::ref_ptr<osg::Geometry> makeOriginMarker(float halfLength, float halfWidth, float height) {
  osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
  // The bar along x, then the bar along y.
  vertices->push_back(osg::Vec3(-halfLength, halfWidth, height));
  vertices->push_back(osg::Vec3(-halfLength, -halfWidth, height));
  vertices->push_back(osg::Vec3(halfLength, -halfWidth, height));
  vertices->push_back(osg::Vec3(halfLength, halfWidth, height));
  vertices->push_back(osg::Vec3(halfWidth, -halfLength, height));
  vertices->push_back(osg::Vec3(-halfWidth, -halfLength, height));
  vertices->push_back(osg::Vec3(-halfWidth, halfLength, height));
  vertices->push_back(osg::Vec3(halfWidth, halfLength, height));

  osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  geometry->setVertexArray(vertices);
  geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  // The bars overlap in a square at the centre; they share one colour and height, so it does not
  // show which is drawn on top.
  geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 4, 4));
  osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
  normals->push_back(osg::Vec3(0.0f, 0.0f, 1.0f));
  geometry->setNormalArray(normals, osg::Array::BIND_OVERALL);
  osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
  colors->push_back(osg::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
  geometry->setColorArray(colors, osg::Array::BIND_OVERALL);
  useBufferObjects(*geometry);

  // Seen from both sides, unlit, and pulled toward the eye so that it wins over the ground.
  osg::StateSet* state = geometry->getOrCreateStateSet();
  // Culling has to be off even for a view from above only: the bar along x winds anticlockwise
  // seen from there, the bar along y clockwise, so one of the two would vanish.
  state->setAttributeAndModes(new osg::CullFace, osg::StateAttribute::OFF);
  state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  state->setMode(GL_BLEND, osg::StateAttribute::OFF);
  state->setMode(GL_LINE_SMOOTH, osg::StateAttribute::ON);
  state->setMode(GL_POLYGON_OFFSET_LINE, osg::StateAttribute::ON);
  state->setAttributeAndModes(new osg::PolygonOffset(-1.0f, -1.0f), osg::StateAttribute::ON);
  return geometry;
}

void applyShadowState(osgShadow::ShadowedScene& scene, bool shadowsOn) {
  // Settings already on the scene are kept and only their two masks change.
  if (scene.getShadowSettings() == nullptr) scene.setShadowSettings(new osgShadow::ShadowSettings);
  osgShadow::ShadowSettings& settings = *scene.getShadowSettings();
  if (shadowsOn) {
    settings.setCastsShadowTraversalMask(kCastsShadowMask);
    settings.setReceivesShadowTraversalMask(kReceivesShadowMask);
    scene.setShadowTechnique(new osgShadow::SoftShadowMap);
  } else {
    // Mask 3 meets both node mask 1 and node mask 2, so neither the ground nor the skeletons are
    // filtered out.
    settings.setCastsShadowTraversalMask(kNoShadowMask);
    settings.setReceivesShadowTraversalMask(kNoShadowMask);
    scene.setShadowTechnique(nullptr);
  }
}

osg::ref_ptr<osg::Group> buildSceneRoot() {
  const ViewraState::ViewraStateManager& state = *ViewraState::ViewraStateManager::instance();
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osgShadow::ShadowedScene> shadowed = new osgShadow::ShadowedScene;
  osg::ref_ptr<osg::Group> environment = new osg::Group;
  osg::ref_ptr<osg::Group> defaults = new osg::Group;
  osg::ref_ptr<osg::Group> characters = new osg::Group;

  applyShadowState(*shadowed, state.getShadowVisible());
  root->addChild(shadowed);
  root->addChild(environment);
  shadowed->addChild(defaults);
  shadowed->addChild(characters);

  osg::ref_ptr<osg::Switch> ground = makeSwitch(makeGround(), state.getGroundVisible());
  defaults->addChild(ground);
  SharedStateAccess::setGroundSceneNode(ground);
  osg::ref_ptr<osg::Switch> marker =
      makeSwitch(makeOriginMarker(100.0f, 5.0f, 0.0f), state.getOriginMarkerVisible());
  defaults->addChild(marker);
  SharedStateAccess::setOriginMarkerSceneNode(marker);

  SharedStateAccess::setRootSceneNode(root);
  SharedStateAccess::setCharacterSceneNode(characters);
  SharedStateAccess::setEnvironmentSceneNode(environment);
  SharedStateAccess::setCollisionSceneNode(shadowed);
  SharedStateAccess::setDefaultSceneNode(defaults);
  SharedStateAccess::setShadowSceneNode(shadowed);
  // Each parent holds references to its children, so the returned root keeps the whole tree alive
  // once the local pointers are gone.
  return root;
}

}  // namespace Viewra
