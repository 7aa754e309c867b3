// The 3D view's host: the one entry through which the application drives the 3D view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "commora/records.h"
#include "stageplayrender/stageplayrender_export.h"

class QWidget;

namespace Stageplay {

class HostParts;

// One per process. Made on a host widget, it puts the render window into that widget, loads the
// characters' avatar model and label font from the application folder, and from then on:
//
// - hands the actors' frames, centres of mass (centimetres, Y up), stick contacts (metres, Y up),
//   highlighted joints and the actor count to the shared frame buffers, from any thread;
// - turns every change of the scene (building, renaming and removing actors, contact colours,
//   ground, shadows, origin marker, centre of mass, panes, camera trace) into a task command of
//   the character library or the render window and queues it on the render window, which runs one
//   before each frame.
//
// An actor is created by BuildBvhHierarchy and addressed afterwards by its id. Every call returns
// false, doing nothing, while the view is not made, and after ReleaseIns.
//
// Threads: the data calls (FlushFrame, PutGravity, StickContact, LightenJoint, RequireActorsCount,
// BuildBvhHierarchy) may come from any thread; everything else from the GUI thread, which also
// runs the render window. A call that is under way when ReleaseIns starts finishes first.
class STAGEPLAYRENDER_EXPORT StageplayManager {
 public:
  // The manager; it lives as long as the process, so that a late call from a data thread finds it
  // released rather than gone.
  static StageplayManager* Ins();
  // Takes the view down: the render window with the scene, the characters and the frame buffers.
  // A later InitalStageplayManager makes it again.
  static void ReleaseIns();

  StageplayManager(const StageplayManager&) = delete;
  StageplayManager& operator=(const StageplayManager&) = delete;

  // Gives the log and the scene registry the folder, starts the skeletal animation, creates the
  // render window filling the host widget (an empty widget without a layout) and loads the avatar
  // model and the label font from the folder's "Data". True when the window was made (also when it
  // existed already); a model or font that cannot be loaded goes to the daily log and the view
  // starts all the same.
  bool InitalStageplayManager(QWidget* host, const std::string& applicationFolder);

  // Data, from any thread.
  // The number of actors: drops every actor's buffers; 0 also removes every character.
  bool RequireActorsCount(unsigned count);
  // Builds (or rebuilds) the actor's character from its BVH hierarchy text.
  bool BuildBvhHierarchy(const std::string& bvhText, unsigned actorId, const std::string& name);
  bool FlushFrame(Commora::BVH_FRAME frame, unsigned actorId,
                  const Commora::FrameFormatAttribute* attribute);
  bool PutGravity(const Commora::BVH_POSITION& centimetres, int actorId);
  bool StickContact(const Commora::BVH_STICKCONTACT* contacts, std::uint64_t count,
                    unsigned actorId);
  bool LightenJoint(const int* joints, std::uint64_t count, unsigned actorId);

  // Scene, from the GUI thread.
  // Removes the actor's character and drops its buffers.
  bool RemoveActorById(unsigned actorId);
  bool ChangeActorName(unsigned actorId, const std::string& name);
  // The contact-marker colour of an end effector ("LeftFoot", "RightHand", ...) in every character,
  // present and future.
  bool ChangeContactColor(const std::string& jointName,
                          const Commora::BVH_STICKCONTACT_COLOR& color);
  // Drawing and data intake together: while disabled no frame is drawn and no data is taken.
  bool EnableRenderAndDataBufferFlush();
  bool DisableRenderAndDataBufferFlush();
  bool ChangeGroundVisible(bool visible);
  bool ChangeShaowVisible(bool visible);
  bool ChangeOriginMarkerVisible(bool visible);
  // The text is not used.
  bool ChangeCenterOfMessVisible(bool visible, const std::string& text);
  bool ChangeViewLayout(Commora::ViewLayout layout);
  // With on, every pane's camera follows the actor of that id (decimal text); the F key centres
  // on that actor either way.
  bool setCameraTraceState(bool on, const std::string& actorId);

 private:
  StageplayManager();
  ~StageplayManager();

  std::unique_ptr<HostParts> m_parts;
};

}  // namespace Stageplay
