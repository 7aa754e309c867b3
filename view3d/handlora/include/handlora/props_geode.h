// A prop of an actor's character with its draggers.
#pragma once

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Matrixd>
#include <osg/Switch>
#include <osg/Vec3f>
#include <osg/observer_ptr>
#include <osg/ref_ptr>

#include <string>

#include "handlora/handlora_export.h"
#include "handlora/props_geode_property_notify.h"

namespace osgManipulator {
class Dragger;
}

namespace Handlora {

// The prop node: hangs beside the prop's transform (the transform that carries the prop's
// geometry, under the prop's bone) and holds two draggers, each under a switch of its own and
// hidden until shown. The props dragger moves the prop's transform, and the contact-point dragger
// with it; the contact-point dragger moves the contact point alone. While either is dragged, the
// prop reports its position and its contact point in centimetres through OnPropsVectorsChanged
// of its notify link, under its name.
//
// The position is the prop's origin relative to the joint its bone hangs from: the prop's
// transform followed by the bone's own matrix (the bone's pose, or its offset until posed), in
// the scene's axes. The contact point is relative to the prop's origin.
//
// The node has the mask 4 of the characters' decorations: it casts no shadow.
// Threads: the render window's thread only (the scene's event traversal drives the draggers).
class HANDLORA_EXPORT PropsGeode : public osg::Group {
 public:
  static constexpr float kPropsDraggerSize = 20.0f;        // centimetres
  static constexpr float kContactPointDraggerSize = 8.0f;  // centimetres

  // name: the name the reports carry; propTransform: the transform the prop moves (observed, not
  // owned); position: the prop's offset from its bone's parent joint, used until the bone is
  // known; notify: the receiver of the reports (kept, not owned; may be null).
  PropsGeode(const std::string& name, osg::MatrixTransform* propTransform,
             const osg::Vec3f& position, IPropsGeodePropertyNotify* notify);

  // Makes the two draggers (replacing earlier ones), both hidden, at the prop's transform. False
  // when the prop's transform is gone.
  bool SetDefaultDragger();
  // The bone the prop hangs from, its matrix when the prop was built, and the prop's geometry
  // matrix, which the prop's transform takes (the draggers follow). False for a null bone.
  bool SetInitalBoneAndMatrix(osg::MatrixTransform* bone, const osg::Matrixd& boneMatrix,
                              const osg::Matrixd& matrix);
  // Show or hide a dragger; false when SetDefaultDragger has not made it.
  bool ShowPropsDragger(bool show);
  bool ShowContactPointDragger(bool show);
  // Sets the prop's geometry matrix (16 values in OpenSceneGraph's row-major order); the draggers
  // follow and nothing is reported. False for a null array or when the prop's transform is gone.
  bool SetPropsGemoetryMat(const double* values);

  osg::Vec3f GetPropsPosition() const;
  osg::Vec3f GetContactPoint() const;

  osgManipulator::Dragger* getPropsDragger() const { return m_propsDragger.get(); }
  osgManipulator::Dragger* getContactPointDragger() const { return m_contactDragger.get(); }

  // Sends the prop's position and contact point to the notify link (the draggers call it).
  bool ReportVectors();

 protected:
  ~PropsGeode() override;

 private:
  void placeDraggers();
  osg::Vec3d propOrigin() const;

  osg::observer_ptr<osg::MatrixTransform> m_propTransform;
  osg::Vec3f m_position;
  IPropsGeodePropertyNotify* m_notify;
  osg::observer_ptr<osg::MatrixTransform> m_bone;
  osg::Matrixd m_boneMatrix;
  osg::ref_ptr<osg::Switch> m_propsSwitch;
  osg::ref_ptr<osg::Switch> m_contactSwitch;
  osg::ref_ptr<osgManipulator::Dragger> m_propsDragger;
  osg::ref_ptr<osgManipulator::Dragger> m_contactDragger;
};

}  // namespace Handlora
