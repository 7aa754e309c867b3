/*
 * Keeps a prop's transform, its two draggers and the vectors it reports in step. A drag changes
 * the transforms first and then runs ReportAfterMove, which calls ReportVectors to work out both
 * vectors afresh from the current matrices. A matrix set from code goes the other way: into the
 * prop's transform, after which placeDraggers moves the draggers to it and nothing is reported.
 * The transform and the bone are only observed, so each use locks them and has an answer for their
 * being gone.
 */
#include "handlora/props_geode.h"

#include <osgManipulator/Command>
#include <osgManipulator/Constraint>
#include <osgManipulator/TranslateAxisDragger>

namespace Handlora {
namespace {

constexpr osg::Node::NodeMask kDecorationMask = 4;

// Reports the prop's vectors after each step of a drag. Added after the callbacks that move the
// transforms, so that it reads the new places.
class ReportAfterMove : public osgManipulator::DraggerCallback {
 public:
  // The prop owns the draggers and they own this callback, so it only observes the prop; an owning
  // pointer would close a cycle and none of them would be freed.
  explicit ReportAfterMove(PropsGeode* prop) : osg::Object(true), m_prop(prop) {}

  bool receive(const osgManipulator::MotionCommand& command) override {
    const auto stage = command.getStage();
    if (stage != osgManipulator::MotionCommand::MOVE &&
        stage != osgManipulator::MotionCommand::FINISH) {
      return true;
    }
    osg::ref_ptr<PropsGeode> prop;
    if (m_prop.lock(prop)) prop->ReportVectors();
    return true;
  }

 private:
  osg::observer_ptr<PropsGeode> m_prop;
};

osg::ref_ptr<osgManipulator::Dragger> makeDragger() {
  osg::ref_ptr<osgManipulator::TranslateAxisDragger> dragger =
      new osgManipulator::TranslateAxisDragger;
  dragger->setupDefaultGeometry();
  dragger->setHandleEvents(true);
  return dragger;
}

osg::ref_ptr<osg::Switch> makeHiddenSwitch(osg::Node* child) {
  osg::ref_ptr<osg::Switch> node = new osg::Switch;
  node->addChild(child, false);
  return node;
}

}  // namespace

PropsGeode::PropsGeode(const std::string& name, osg::MatrixTransform* propTransform,
                       const osg::Vec3f& position, IPropsGeodePropertyNotify* notify)
    : m_propTransform(propTransform),
      m_position(position),
      m_notify(notify),
      m_boneMatrix(osg::Matrixd::translate(position)) {
  setName(name);
  setNodeMask(kDecorationMask);
}

PropsGeode::~PropsGeode() = default;

bool PropsGeode::SetDefaultDragger() {
  osg::ref_ptr<osg::MatrixTransform> propTransform;
  if (!m_propTransform.lock(propTransform)) return false;
  if (m_propsSwitch) removeChild(m_propsSwitch);
  if (m_contactSwitch) removeChild(m_contactSwitch);
  m_propsDragger = makeDragger();
  m_contactDragger = makeDragger();
  // The props dragger carries the prop and the contact point with it; each dragger reports.
  m_propsDragger->addTransformUpdating(propTransform.get());
  m_propsDragger->addTransformUpdating(m_contactDragger.get());
  m_propsDragger->addDraggerCallback(new ReportAfterMove(this));
  m_contactDragger->addDraggerCallback(new ReportAfterMove(this));
  m_propsSwitch = makeHiddenSwitch(m_propsDragger.get());
  m_contactSwitch = makeHiddenSwitch(m_contactDragger.get());
  addChild(m_propsSwitch);
  addChild(m_contactSwitch);
  // Both new draggers still sit at zero here, so the contact point starts at the prop's origin,
  // and a repeated call drops an earlier offset.
  placeDraggers();
  return true;
}

bool PropsGeode::SetInitalBoneAndMatrix(osg::MatrixTransform* bone, const osg::Matrixd& boneMatrix,
                                        const osg::Matrixd& matrix) {
  if (bone == nullptr) return false;
  m_bone = bone;
  m_boneMatrix = boneMatrix;
  osg::ref_ptr<osg::MatrixTransform> propTransform;
  if (m_propTransform.lock(propTransform)) propTransform->setMatrix(matrix);
  // Must follow setMatrix, because the draggers are placed at the transform's current translation.
  placeDraggers();
  return true;
}

bool PropsGeode::ShowPropsDragger(bool show) {
  if (!m_propsSwitch) return false;
  m_propsSwitch->setValue(0, show);
  return true;
}

bool PropsGeode::ShowContactPointDragger(bool show) {
  if (!m_contactSwitch) return false;
  m_contactSwitch->setValue(0, show);
  return true;
}

bool PropsGeode::SetPropsGemoetryMat(const double* values) {
  osg::ref_ptr<osg::MatrixTransform> propTransform;
  if (values == nullptr || !m_propTransform.lock(propTransform)) return false;
  propTransform->setMatrix(osg::Matrixd(values));
  placeDraggers();
  return true;
}

osg::Vec3d PropsGeode::propOrigin() const {
  osg::ref_ptr<osg::MatrixTransform> propTransform;
  return m_propTransform.lock(propTransform) ? propTransform->getMatrix().getTrans() : osg::Vec3d();
}

// Matrices apply left to right, so the prop's transform comes first and the bone's second. With
// the prop at (0, 5, 0) and a bone turned 90 degrees about z and moved by (10, 0, 0), the prop's
// offset turns into (-5, 0, 0) and the result is (5, 0, 0). Without a live transform the bone's
// translation alone remains.
osg::Vec3f PropsGeode::GetPropsPosition() const {
  osg::Matrixd prop;
  osg::ref_ptr<osg::MatrixTransform> propTransform;
  if (m_propTransform.lock(propTransform)) prop = propTransform->getMatrix();
  osg::ref_ptr<osg::MatrixTransform> bone;
  const osg::Matrixd boneMatrix = m_bone.lock(bone) ? bone->getMatrix() : m_boneMatrix;
  return osg::Vec3f((prop * boneMatrix).getTrans());
}

osg::Vec3f PropsGeode::GetContactPoint() const {
  if (!m_contactDragger) return osg::Vec3f();
  return osg::Vec3f(m_contactDragger->getMatrix().getTrans() - propOrigin());
}

// The receiver gets pointers to local copies, valid only during the call; changing them does not
// move the prop.
bool PropsGeode::ReportVectors() {
  if (m_notify == nullptr) return false;
  osg::Vec3f position = GetPropsPosition();
  osg::Vec3f contactPoint = GetContactPoint();
  return m_notify->OnPropsVectorsChanged(getName(), &position, &contactPoint);
}

void PropsGeode::placeDraggers() {
  if (!m_propsDragger || !m_contactDragger) return;
  const osg::Vec3d origin = propOrigin();
  // The contact point's offset is read before either matrix is overwritten, so it survives the
  // move: draggers at 0 and 3 on x with a new origin of 10 end at 10 and 13. Scaling comes before
  // translating, since the reverse order would scale the origin too.
  const osg::Vec3d contactPoint =
      m_contactDragger->getMatrix().getTrans() - m_propsDragger->getMatrix().getTrans();
  m_propsDragger->setMatrix(osg::Matrixd::scale(osg::Vec3d(1, 1, 1) * kPropsDraggerSize) *
                            osg::Matrixd::translate(origin));
  m_contactDragger->setMatrix(osg::Matrixd::scale(osg::Vec3d(1, 1, 1) * kContactPointDraggerSize) *
                              osg::Matrixd::translate(origin + contactPoint));
}

}  // namespace Handlora
