// The program's 3D view host: every operation goes to the process-wide
// Stageplay::StageplayManager of the StageplayRender library.
#pragma once

#include "scene/scene_view_host.h"
#include "tlsdk/module.h"

// Adapts the SceneViewHost interface to the one process-wide stage manager. The class adds no data
// members, so every instance drives the same view and a call made through one host shows in all of
// them. ReleaseIns ends the shared manager rather than this object, so call it when no host needs
// the view any more.
class StageplayViewHost : public SceneViewHost {
 public:
  bool InitalStageplayManager(QWidget* host, const std::string& applicationFolder) override;
  void ReleaseIns() override;
  bool RequireActorsCount(unsigned count) override;
  bool BuildBvhHierarchy(const std::string& bvhText, unsigned actorId,
                         const std::string& name) override;
  bool RemoveActorById(unsigned actorId) override;
  // The attribute pointer goes on as given, null included.
  bool FlushFrame(Commora::BVH_FRAME frame, unsigned actorId,
                  const Commora::FrameFormatAttribute* attribute) override;
  // The actor id is signed here, unlike the unsigned id of the other per-actor calls, and is
  // handed on unchecked.
  bool PutGravity(const Commora::BVH_POSITION& centimetres, int actorId) override;
  bool StickContact(const Commora::BVH_STICKCONTACT* contacts, std::uint64_t count,
                    unsigned actorId) override;
  bool LightenJoint(const int* joints, std::uint64_t count, unsigned actorId) override;
  bool ChangeActorName(unsigned actorId, const std::string& name) override;
  bool ChangeContactColor(const std::string& jointName,
                          const Commora::BVH_STICKCONTACT_COLOR& color) override;
  bool EnableRenderAndDataBufferFlush() override;
  bool DisableRenderAndDataBufferFlush() override;
  bool ChangeGroundVisible(bool visible) override;
  bool ChangeShaowVisible(bool visible) override;
  bool ChangeOriginMarkerVisible(bool visible) override;
  bool ChangeCenterOfMessVisible(bool visible, const std::string& text) override;
  bool ChangeViewLayout(Commora::ViewLayout layout) override;
  bool setCameraTraceState(bool on, const std::string& actorId) override;
};

// The factory of the module table's 3D scene entry: an MR_Module over this host.
tlsdk::IModule* createSceneModule();
