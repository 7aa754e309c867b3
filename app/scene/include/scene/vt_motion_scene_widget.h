// The 3D scene at the centre of the main window. The widget hosts the 3D view, which the view host
// draws into it once the widget is first shown, and is the render provider through which the
// solver library's player hands over every actor's skeleton, frames, contacts, centre of mass and
// highlighted joints. Actors are known to the view by their actor id; the player speaks of roles
// (avatar indices), which the widget maps to actors through the actors manager.
//
// Threads: the render-provider operations run on the thread that drives the library's player (an
// equipment's I/O thread live, the library's playback thread during playback); everything else
// runs on the GUI thread. The widget takes no lock: the ready flag, the camera-trace flag and the
// frame format are atomics, the actor list guards itself, and the view host accepts data from any
// thread. The solver layer stops pushing before the main window and this widget go (the program's
// shutdown releases the library first); the destructor still removes the widget as render provider
// before it takes the view down.
#pragma once

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "scene/scene_view_host.h"
#include "tlcore/solver/output_settings.h"
#include "tlcore/solver/render_provider.h"

namespace tlcore {
namespace solver {
class Actor;
class ActorsManager;
class CoreSolver;
}  // namespace solver
}  // namespace tlcore

class VTMotionSceneWidget : public QWidget,
                            public tlcore::solver::AbstractRenderProviderEx,
                            private tlcore::solver::OutputSettings::IDelegate {
  Q_OBJECT

 public:
  // Registers the widget as the process-wide core solver's render provider; roles are actors of
  // the process-wide actors manager, the frame format follows the process-wide output settings.
  explicit VTMotionSceneWidget(std::unique_ptr<SceneViewHost> host, QWidget* parent = nullptr);
  // The same with the given solver objects (not owned), which outlive the widget.
  VTMotionSceneWidget(std::unique_ptr<SceneViewHost> host, QWidget* parent,
                      tlcore::solver::CoreSolver* core, tlcore::solver::ActorsManager* actors,
                      tlcore::solver::OutputSettings* settings);
  // Stops being the render provider, then takes the view down when it was made.
  ~VTMotionSceneWidget() override;

  bool isReady() const { return ready_.load(); }
  bool cameraTrace() const { return cameraTrace_.load(); }
  // Called by ExitFullScreenState: leaves the application's full screen (the module installs it).
  void setFullScreenExit(std::function<void()> exitFullScreen);

  // Scene operations; each does nothing until the view is ready.
  void SetGroundVisible(bool visible);
  void SetShadowVisible(bool visible);
  void SetOriginMarkerVisible(bool visible);
  void SetCenterOfMassVisible(bool visible);
  // One to four panes.
  void SetViewLayout(int panes);
  // Keeps the flag, then traces the actor (the id "0" without one).
  void SetCameraTrace(tlcore::solver::Actor* actor, bool on);
  void RemoveActor(tlcore::solver::Actor* actor);
  void RenameActor(tlcore::solver::Actor* actor);

  // Render provider; a role without an actor changes nothing.
  void RequireActorsCount(unsigned count) override;
  bool BuildBvhHierarchy(const char* bvhHeaderText, unsigned role) override;
  void StickContact(const tlcore::solver::stage_play::BVH_STICKCONTACT* contacts, unsigned count,
                    unsigned role) override;
  void FlushFrame(const tlcore::solver::stage_play::BVH_FRAME* frame, unsigned role) override;
  // The point in metres reaches the view in centimetres.
  void PutGravity(const float* point, unsigned role) override;
  void LightenJoint(const int* joints, unsigned count, unsigned role) override;
  void EnableRenderAndDataBufferFlush() override;
  void DisableRenderAndDataBufferFlush() override;
  // End effectors only (6 left foot, 3 right foot, 14 left hand, 10 right hand); colour 0 to 255.
  void ChangeContactColor(int joint, int red, int green, int blue) override;

 public slots:
  // The view's own request (Escape in the view) to leave full screen.
  void ExitFullScreenState();

 protected:
  // The first show to the parent makes the view; a failure is tried again at the next one.
  bool event(QEvent* event) override;

 private:
  void OnBvhDataFormatChanged(bool withDisplacement, int rotationOrder) override;
  // The actor of a role, or null when the role lies outside the actor list.
  tlcore::solver::Actor* ActorOfRole(unsigned role) const;

  std::unique_ptr<SceneViewHost> host_;
  tlcore::solver::CoreSolver* core_;
  tlcore::solver::ActorsManager* actors_;
  tlcore::solver::OutputSettings* settings_;
  std::function<void()> exitFullScreen_;
  std::atomic<bool> ready_{false};        // the view was made; read by the data threads
  std::atomic<bool> cameraTrace_{false};  // the last camera-trace state passed on
  // The output format of the frames, written on the GUI thread as the settings change: the rotation
  // order in the upper 32 bits, the displacement flag in bit 0; one value, so that a frame never
  // sees half a change.
  std::atomic<std::uint64_t> format_{(std::uint64_t{1} << 32) | 1};
};
