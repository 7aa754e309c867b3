// The update callbacks that keep an actor's decorations in step with the live data: the
// centre-of-mass marker, the stick-contact markers, the name label, and the camera's view of the
// traced actor.
#pragma once

#include <osg/MatrixTransform>
#include <osg/NodeCallback>
#include <osg/Switch>
#include <osg/Vec3d>
#include <osg/Vec4f>
#include <osg/observer_ptr>
#include <osgText/Text3D>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "animora/skeleton.h"
#include "commora/records.h"

namespace Figura {

// Every callback here runs in the update traversal on the render window's thread, reads the
// actor's latest data from the shared frame buffers (Framewell) and the switches of the
// render-state registry (Statura), acts only on an update visitor and always continues the
// traversal. The actor is named by its id text; the frame buffers know it by that text read as
// an unsigned decimal number (0 when it is none).

// Moves the centre-of-mass marker: the switch's first child (a sphere) to the centre of mass and
// its second (a disc) to the ground below it. The centre arrives with Y up; the scene is Z up.
class GravityUpdateCallback : public osg::NodeCallback {
 public:
  GravityUpdateCallback(osg::Switch* gravitySwitch, const std::string& actorId);
  void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

 protected:
  ~GravityUpdateCallback() override;

 private:
  void hide();

  std::string m_actorId;
  osg::observer_ptr<osg::Switch> m_switch;
  std::array<float, 10> m_values{};
};

// Puts one small sphere on each of the actor's stick-contact points (metres, Y up, to the scene's
// centimetres, Z up), red while the point touches and blue while it does not. The markers are
// rebuilt only when the number of contacts changes.
class StickContactUpdateCallback : public osg::NodeCallback {
 public:
  StickContactUpdateCallback(osg::Switch* contactSwitch, const std::string& actorId);
  void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

  static constexpr std::size_t kInitialRecords = 100;

 protected:
  ~StickContactUpdateCallback() override;

 private:
  bool readContacts(std::uint64_t& count);
  void placeMarkers(osg::Switch& markers, std::uint64_t count);
  static bool markersShown(const osg::Switch& markers);

  std::string m_actorId;
  osg::observer_ptr<osg::Switch> m_switch;
  // Room for the records of one read; grows once to a larger count the buffers report.
  std::vector<Commora::BVH_STICKCONTACT> m_records;
  osg::Vec4f m_noContactColor{0, 0, 1, 1};
  osg::Vec4f m_contactColor{1, 0, 0, 1};
};

// Keeps the name label centred above the anchor (the head bone) and upright: the label hangs
// under the anchor's parent bone, whose turn it undoes.
class ActorNameUpdateCallback : public osg::NodeCallback {
 public:
  ActorNameUpdateCallback(osg::Node* anchor, osg::MatrixTransform* labelTransform,
                          osgText::Text3D* text);
  void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

 protected:
  ~ActorNameUpdateCallback() override;

 private:
  osg::observer_ptr<osg::MatrixTransform> m_labelTransform;
  osg::observer_ptr<osg::Node> m_anchor;
  osg::observer_ptr<osgText::Text3D> m_text;
};

// Lets the camera follow the actor that the render-state registry names for the camera trace:
// after the actor's bones are posed in an update, the traced actor writes its hips' position
// (which the F key centres on) and its hips' movement since the previous update (which a tracing
// camera adds to its centre). Attached to the actor's root.
class ActorTraceUpdateCallback : public osg::NodeCallback {
 public:
  ActorTraceUpdateCallback(Animora::Bone* hips, const std::string& actorId);
  void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

 protected:
  ~ActorTraceUpdateCallback() override;

 private:
  osg::observer_ptr<Animora::Bone> m_hips;
  std::string m_actorId;
  bool m_hasLastPosition = false;  // m_lastPosition holds the previous update's hips
  osg::Vec3d m_lastPosition;
};

}  // namespace Figura
