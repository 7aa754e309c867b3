// The avatar's pieces and the building of the model.
#include "avatar_model.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include <algorithm>
#include <map>

namespace avatarmodel {
namespace {

// The pieces' tessellation: fine enough for the view, small enough to copy once per actor.
constexpr float kDetail = 0.35f;

struct Piece {
  std::string bone;
  std::string name;  // the full piece name, "Joint:...$"
  osg::ref_ptr<osg::Shape> shape;
  osg::Vec3d place;  // the piece's translation from its bone
};

class ModelBuilder {
 public:
  ModelBuilder() {
    for (const AvatarBone& bone : avatarBones()) m_offsets[bone.name] = bone.offset;
    m_state = new osg::StateSet;
    osg::ref_ptr<osg::Material> material = new osg::Material;
    const osg::Vec4f& color = avatarColor();
    material->setDiffuse(osg::Material::FRONT_AND_BACK, color);
    material->setAmbient(osg::Material::FRONT_AND_BACK,
                         osg::Vec4f(color.r() * 0.5f, color.g() * 0.5f, color.b() * 0.5f, 1));
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4f(0.15f, 0.15f, 0.15f, 1));
    material->setShininess(osg::Material::FRONT_AND_BACK, 16);
    m_state->setAttributeAndModes(material);
  }

  void box(const std::string& bone, const std::string& base, const osg::Vec3d& centre,
           const osg::Vec3d& size) {
    m_pieces.push_back({bone, "Joint:" + base + "$",
                        new osg::Box(osg::Vec3(), size.x(), size.y(), size.z()), centre});
  }

  // A capsule of the given length (end to end) along direction, centred at centre.
  void rod(const std::string& bone, const std::string& name, const osg::Vec3d& centre,
           const osg::Vec3d& direction, double length, double radius) {
    m_pieces.push_back({bone, name, capsule(direction, length, radius), centre});
  }

  // A limb segment on the parent bone, spanning the child's offset.
  void segment(const std::string& parent, const std::string& child, const char* tag,
               double radius) {
    const osg::Vec3d offset = m_offsets.at(child);
    rod(parent, "Joint:" + parent + "&" + child + "#" + tag + "$", offset * 0.5, offset,
        offset.length(), radius);
  }

  osg::ref_ptr<osg::Group> build() const {
    std::map<std::string, osg::ref_ptr<osg::MatrixTransform>> bones;
    for (const AvatarBone& bone : avatarBones()) {
      osg::ref_ptr<osg::MatrixTransform> node = new osg::MatrixTransform;
      node->setName(bone.name);
      node->setMatrix(osg::Matrixd::translate(bone.offset));
      bones[bone.name] = node;
    }
    for (const Piece& piece : m_pieces) bones.at(piece.bone)->addChild(makePiece(piece));
    osg::ref_ptr<osg::Group> top = new osg::Group;
    top->setName("Avatar");
    for (const AvatarBone& bone : avatarBones()) {
      osg::Group* parent = bone.parent.empty() ? top.get() : bones.at(bone.parent).get();
      parent->addChild(bones.at(bone.name));
    }
    return top;
  }

 private:
  static osg::ref_ptr<osg::Shape> capsule(const osg::Vec3d& direction, double length,
                                          double radius) {
    // A capsule as long as asked: its radius at most half the length.
    const double r = std::min(radius, length / 2);
    osg::ref_ptr<osg::Capsule> shape =
        new osg::Capsule(osg::Vec3(), static_cast<float>(r), static_cast<float>(length - 2 * r));
    osg::Quat turn;
    turn.makeRotate(osg::Vec3d(0, 0, 1), direction);  // the capsule's own axis is z
    shape->setRotation(turn);
    return shape;
  }

  osg::ref_ptr<osg::MatrixTransform> makePiece(const Piece& piece) const {
    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
    hints->setDetailRatio(kDetail);
    osg::ref_ptr<osg::ShapeDrawable> shape = new osg::ShapeDrawable(piece.shape, hints);
    // A plain geometry with the shape's vertices, normals and primitives, in the one colour.
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(shape->getVertexArray());
    geometry->setNormalArray(shape->getNormalArray(), osg::Array::BIND_PER_VERTEX);
    for (unsigned i = 0; i < shape->getNumPrimitiveSets(); ++i) {
      geometry->addPrimitiveSet(shape->getPrimitiveSet(i));
    }
    osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array(1, &avatarColor());
    geometry->setColorArray(colors, osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    geode->setStateSet(m_state);
    osg::ref_ptr<osg::MatrixTransform> node = new osg::MatrixTransform;
    node->setName(piece.name);
    node->setMatrix(osg::Matrixd::translate(piece.place));
    node->addChild(geode);
    return node;
  }

  std::map<std::string, osg::Vec3d> m_offsets;
  std::vector<Piece> m_pieces;
  osg::ref_ptr<osg::StateSet> m_state;  // shared by every piece
};

// One side's pieces; x is negated for the left side.
void addSidePieces(ModelBuilder& model, bool left) {
  const std::string side = left ? "Left" : "Right";
  const double s = left ? -1 : 1;
  const auto at = [s](double x, double y, double z) { return osg::Vec3d(s * x, y, z); };
  // Leg and foot.
  model.segment(side + "UpLeg", side + "Leg", "Inner", 7.5);
  model.segment(side + "Leg", side + "Foot", "Inner", 5.5);
  model.box(side + "Foot", side + "Foot", at(0, -4.0, 6.0), osg::Vec3d(9.5, 7.0, 25.0));
  // Arm.
  model.segment(side + "Shoulder", side + "Arm", "Inner", 5.0);
  model.segment(side + "Arm", side + "ForeArm", "Inner", 5.2);
  model.segment(side + "ForeArm", side + "Hand", "Inner", 4.2);
  // Hand: the palm, four knuckle pads, the thumb's mound and the heel of the hand.
  const std::string hand = side + "Hand";
  model.box(hand, hand, at(-5.0, 0.3, 0.4), osg::Vec3d(9.0, 3.0, 9.0));
  const osg::Vec3d pads[] = {at(-8.6, 0.4, 3.0), at(-8.9, 0.4, 1.0), at(-8.3, 0.4, -0.7),
                             at(-7.5, 0.3, -2.3)};
  for (int i = 0; i < 4; ++i) {
    model.box(hand, hand + "#" + std::to_string(i + 1), pads[i], osg::Vec3d(2.0, 2.4, 2.0));
  }
  model.box(hand, hand + "#5", at(-2.2, -0.3, 2.2), osg::Vec3d(4.0, 2.8, 3.5));
  model.box(hand, hand + "#6", at(-1.5, 0, 0), osg::Vec3d(3.0, 2.6, 6.0));
  // Fingers: two segments each and a tip along the last segment's direction.
  struct Finger {
    const char* first;  // the first segment that carries a piece
    double radius;
    double tip;
  };
  const Finger fingers[] = {{"Thumb", 1.1, 2.3},
                            {"Index", 0.95, 2.0},
                            {"Middle", 0.95, 2.2},
                            {"Ring", 0.9, 2.0},
                            {"Pinky", 0.8, 1.8}};
  for (const Finger& finger : fingers) {
    const std::string name = hand + finger.first;
    model.segment(name + "1", name + "2", "Outer", finger.radius);
    model.segment(name + "2", name + "3", "Outer", finger.radius * 0.9);
    model.rod(name + "3", "Joint:" + name + "3$", at(-finger.tip / 2, 0, 0), at(-1, 0, 0),
              finger.tip, finger.radius * 0.85);
  }
}

ModelBuilder describeModel() {
  ModelBuilder model;
  // Trunk, neck and head.
  model.box("Hips", "Hips&Spine", osg::Vec3d(0, 2.0, 0), osg::Vec3d(30.0, 15.0, 19.0));
  model.box("Spine", "Spine", osg::Vec3d(0, 5.25, 0), osg::Vec3d(27.0, 10.5, 17.0));
  model.box("Spine1", "Spine1", osg::Vec3d(0, 5.25, 0.3), osg::Vec3d(28.0, 10.5, 17.5));
  model.box("Spine2", "Spine2", osg::Vec3d(0, 5.25, 0.8), osg::Vec3d(31.0, 10.5, 19.0));
  model.box("Spine3", "Spine3&Neck", osg::Vec3d(0, 5.5, 0.5), osg::Vec3d(34.0, 11.0, 18.0));
  model.segment("Neck", "Head", "Inner", 5.0);
  model.rod("Head", "Joint:Head$", osg::Vec3d(0, 10.0, 1.5), osg::Vec3d(0, 1, 0), 23.0, 9.0);
  addSidePieces(model, false);
  addSidePieces(model, true);
  // Props: a stick hanging from each prop bone.
  for (int k = 0; k < 5; ++k) {
    const std::string prop = "Props" + std::to_string(k);
    model.box(prop, prop, osg::Vec3d(0, -7.0, 0), osg::Vec3d(3.0, 14.0, 3.0));
  }
  return model;
}

}  // namespace

const osg::Vec4f& avatarColor() {
  static const osg::Vec4f color(0.80f, 0.68f, 0.52f, 1.0f);
  return color;
}

osg::ref_ptr<osg::Group> buildAvatarModel() { return describeModel().build(); }

}  // namespace avatarmodel
