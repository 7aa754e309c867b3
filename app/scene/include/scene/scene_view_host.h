// The 3D view host as the scene widget drives it: the operations the widget calls, with the
// arguments it passes. The program's implementation forwards to the process-wide
// Stageplay::StageplayManager; tests put a recording stand-in in its place.
//
// Threads: RequireActorsCount, BuildBvhHierarchy, FlushFrame, PutGravity, StickContact,
// LightenJoint and setCameraTraceState come from the thread that drives the solver library's
// player as well as from the GUI thread; every other operation from the GUI thread only. Only the
// result of InitalStageplayManager is used.
#pragma once

#include <cstdint>
#include <string>

#include "commora/records.h"

class QWidget;

class SceneViewHost {
 public:
  virtual ~SceneViewHost() = default;

  // Puts the view into the host widget; true when it draws there from now on.
  virtual bool InitalStageplayManager(QWidget* host, const std::string& applicationFolder) = 0;
  // Takes the view down; calls under way on other threads finish first.
  virtual void ReleaseIns() = 0;

  virtual bool RequireActorsCount(unsigned count) = 0;
  virtual bool BuildBvhHierarchy(const std::string& bvhText, unsigned actorId,
                                 const std::string& name) = 0;
  virtual bool RemoveActorById(unsigned actorId) = 0;
  virtual bool FlushFrame(Commora::BVH_FRAME frame, unsigned actorId,
                          const Commora::FrameFormatAttribute* attribute) = 0;
  virtual bool PutGravity(const Commora::BVH_POSITION& centimetres, int actorId) = 0;
  virtual bool StickContact(const Commora::BVH_STICKCONTACT* contacts, std::uint64_t count,
                            unsigned actorId) = 0;
  virtual bool LightenJoint(const int* joints, std::uint64_t count, unsigned actorId) = 0;
  virtual bool ChangeActorName(unsigned actorId, const std::string& name) = 0;
  virtual bool ChangeContactColor(const std::string& jointName,
                                  const Commora::BVH_STICKCONTACT_COLOR& color) = 0;
  virtual bool EnableRenderAndDataBufferFlush() = 0;
  virtual bool DisableRenderAndDataBufferFlush() = 0;
  virtual bool ChangeGroundVisible(bool visible) = 0;
  virtual bool ChangeShaowVisible(bool visible) = 0;
  virtual bool ChangeOriginMarkerVisible(bool visible) = 0;
  virtual bool ChangeCenterOfMessVisible(bool visible, const std::string& text) = 0;
  virtual bool ChangeViewLayout(Commora::ViewLayout layout) = 0;
  // The actor id in decimal text; "0" for no actor.
  virtual bool setCameraTraceState(bool on, const std::string& actorId) = 0;
};
