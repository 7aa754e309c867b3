/*
 * Stands between the solver library's player and the 3D view: it turns roles into actor ids,
 * converts units and formats, and forwards the result to the view host. The constructor registers
 * the widget as settings delegate and render provider, but calls are dropped until the first show
 * has made the view and set ready_. Player data then goes through ActorOfRole to the host, while
 * the module's scene operations reach the host directly. The frame format travels from the GUI
 * thread to the data threads in one atomic value.
 */
#include "scene/vt_motion_scene_widget.h"

#include <QCoreApplication>
#include <QEvent>

#include <string>

#include "tlcore/solver/actor.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"

namespace ts = tlcore::solver;

namespace {

// The end effectors whose contact colour can change, by the joint index the solver library uses.
const char* endEffectorName(int joint) {
  // The names are what the host expects as joint names; null marks a joint without a changeable
  // colour, and ChangeContactColor then does nothing.
  switch (joint) {
    case 6:
      return "LeftFoot";
    case 3:
      return "RightFoot";
    case 14:
      return "LeftHand";
    case 10:
      return "RightHand";
    default:
      return nullptr;
  }
}

std::string idText(const ts::Actor* actor) {
  return actor != nullptr ? std::to_string(actor->GetId()) : std::string("0");
}

}  // namespace

VTMotionSceneWidget::VTMotionSceneWidget(std::unique_ptr<SceneViewHost> host, QWidget* parent)
    : VTMotionSceneWidget(std::move(host), parent, ts::CoreSolver::GetInstance(),
                          ts::ActorsManager::GetInstance(), ts::OutputSettings::GetInstance()) {}

VTMotionSceneWidget::VTMotionSceneWidget(std::unique_ptr<SceneViewHost> host, QWidget* parent,
                                         ts::CoreSolver* core, ts::ActorsManager* actors,
                                         ts::OutputSettings* settings)
    : QWidget(parent), host_(std::move(host)), core_(core), actors_(actors), settings_(settings) {
  // The format is loaded before the widget becomes render provider, so that even the first frame
  // carries the current settings.
  OnBvhDataFormatChanged(settings_->IsWithDisplacement(), settings_->GetRotationOrder());
  settings_->AddDelegate(this);
  core_->SetRenderProvider(this);
}

VTMotionSceneWidget::~VTMotionSceneWidget() {
  // No new frame may reach the widget while the view goes down, and none after it is gone.
  if (core_->GetRenderProvider() == this) core_->SetRenderProvider(nullptr);
  // Ends the format callbacks while the widget is still whole. Clearing ready_ in the same step as
  // testing it makes later operations return early, and ReleaseIns runs only for a view that was
  // made. host_ itself is destroyed after this body.
  settings_->RemoveDelegate(this);
  if (ready_.exchange(false)) host_->ReleaseIns();
}

void VTMotionSceneWidget::setFullScreenExit(std::function<void()> exitFullScreen) {
  exitFullScreen_ = std::move(exitFullScreen);
}

bool VTMotionSceneWidget::event(QEvent* event) {
  if (event->type() == QEvent::ShowToParent && !ready_.load()) {
    const std::string folder = QCoreApplication::applicationDirPath().toLocal8Bit().toStdString();
    // ready_ turns true only after the host has finished, so data threads cannot reach a half-made
    // view. A false result leaves it clear for another attempt.
    ready_.store(host_->InitalStageplayManager(this, folder));
  }
  return QWidget::event(event);
}

void VTMotionSceneWidget::ExitFullScreenState() {
  if (exitFullScreen_) exitFullScreen_();
}

void VTMotionSceneWidget::OnBvhDataFormatChanged(bool withDisplacement, int rotationOrder) {
  // Rotation order 1 with displacement packs to 4294967297, that is 1 in the upper half and bit 0
  // set. Going through uint32 keeps the order's 32 bits exactly, so FlushFrame gets even a
  // negative value back unchanged.
  format_.store((std::uint64_t{static_cast<std::uint32_t>(rotationOrder)} << 32) |
                (withDisplacement ? 1u : 0u));
}

// Looks the role up at each call, so a change in the actor list takes effect with the next data.
// Callers must test for null.
ts::Actor* VTMotionSceneWidget::ActorOfRole(unsigned role) const {
  // The manager lists Actor objects only.
  return static_cast<ts::Actor*>(actors_->FindActorByAvatarIndex(static_cast<int>(role)));
}

// ---- scene ----

void VTMotionSceneWidget::SetGroundVisible(bool visible) {
  if (ready_.load()) host_->ChangeGroundVisible(visible);
}

void VTMotionSceneWidget::SetShadowVisible(bool visible) {
  if (ready_.load()) host_->ChangeShaowVisible(visible);
}

void VTMotionSceneWidget::SetOriginMarkerVisible(bool visible) {
  if (ready_.load()) host_->ChangeOriginMarkerVisible(visible);
}

void VTMotionSceneWidget::SetCenterOfMassVisible(bool visible) {
  if (ready_.load()) host_->ChangeCenterOfMessVisible(visible, std::string());
}

void VTMotionSceneWidget::SetViewLayout(int panes) {
  // One pane becomes layout value 0 and four become 3. The range is not checked here, so callers
  // must pass 1 to 4.
  if (ready_.load()) host_->ChangeViewLayout(static_cast<Commora::ViewLayout>(panes - 1));
}

void VTMotionSceneWidget::SetCameraTrace(ts::Actor* actor, bool on) {
  if (!ready_.load()) return;
  // Stored even when actor is null, since BuildBvhHierarchy reads the flag to repeat the state
  // later.
  cameraTrace_.store(on);
  host_->setCameraTraceState(on, idText(actor));
}

void VTMotionSceneWidget::RemoveActor(ts::Actor* actor) {
  if (ready_.load() && actor != nullptr) host_->RemoveActorById(actor->GetId());
}

void VTMotionSceneWidget::RenameActor(ts::Actor* actor) {
  if (ready_.load() && actor != nullptr) host_->ChangeActorName(actor->GetId(), actor->GetName());
}

// ---- render provider ----

void VTMotionSceneWidget::RequireActorsCount(unsigned count) {
  if (ready_.load()) host_->RequireActorsCount(count);
}

// Returns true in every case, also when the view is not ready or the role has no actor, so the
// result does not tell whether a skeleton was built.
bool VTMotionSceneWidget::BuildBvhHierarchy(const char* bvhHeaderText, unsigned role) {
  if (!ready_.load()) return true;
  ts::Actor* actor = ActorOfRole(role);
  if (actor == nullptr) return true;
  // Sends the trace state again for the current actor before its skeleton is rebuilt. This may run
  // on the player's thread, which is why the flag is atomic.
  if (actor == actors_->GetCurrentActor()) SetCameraTrace(actor, cameraTrace_.load());
  // A std::string must not be made from a null pointer, so a missing header becomes empty text.
  host_->BuildBvhHierarchy(bvhHeaderText != nullptr ? bvhHeaderText : "", actor->GetId(),
                           actor->GetName());
  return true;
}

void VTMotionSceneWidget::StickContact(const ts::stage_play::BVH_STICKCONTACT* contacts,
                                       unsigned count, unsigned role) {
  if (!ready_.load()) return;
  if (const ts::Actor* actor = ActorOfRole(role))
    host_->StickContact(contacts, count, actor->GetId());
}

void VTMotionSceneWidget::FlushFrame(const ts::stage_play::BVH_FRAME* frame, unsigned role) {
  if (!ready_.load() || frame == nullptr) return;
  const ts::Actor* actor = ActorOfRole(role);
  if (actor == nullptr) return;
  // One load supplies both fields, so the order and the displacement flag belong to the same
  // change of settings.
  const std::uint64_t packed = format_.load();
  Commora::FrameFormatAttribute format;
  format.rotationOrder = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed >> 32));
  format.withDisplacement = static_cast<std::uint8_t>(packed & 1u);
  // format is a local variable, so the host may use the pointer only during this call.
  host_->FlushFrame(*frame, actor->GetId(), &format);
}

// point must hold three floats, x, y and z. A height of 0.95 metres reaches the host as 95
// centimetres.
void VTMotionSceneWidget::PutGravity(const float* point, unsigned role) {
  if (!ready_.load() || point == nullptr) return;
  const ts::Actor* actor = ActorOfRole(role);
  if (actor == nullptr) return;
  Commora::BVH_POSITION centimetres;
  centimetres.x = point[0] * 100.0f;
  centimetres.y = point[1] * 100.0f;
  centimetres.z = point[2] * 100.0f;
  host_->PutGravity(centimetres, static_cast<int>(actor->GetId()));
}

void VTMotionSceneWidget::LightenJoint(const int* joints, unsigned count, unsigned role) {
  if (!ready_.load()) return;
  if (const ts::Actor* actor = ActorOfRole(role))
    host_->LightenJoint(joints, count, actor->GetId());
}

void VTMotionSceneWidget::EnableRenderAndDataBufferFlush() {
  if (ready_.load()) host_->EnableRenderAndDataBufferFlush();
}

void VTMotionSceneWidget::DisableRenderAndDataBufferFlush() {
  if (ready_.load()) host_->DisableRenderAndDataBufferFlush();
}

void VTMotionSceneWidget::ChangeContactColor(int joint, int red, int green, int blue) {
  if (!ready_.load()) return;
  const char* name = endEffectorName(joint);
  if (name == nullptr) return;
  Commora::BVH_STICKCONTACT_COLOR color;
  // Scales each channel to the range 0 to 1: 255 gives 1.0 and 51 gives 0.2. Values outside 0 to
  // 255 are not clamped.
  color.red = static_cast<float>(red) / 255.0f;
  color.green = static_cast<float>(green) / 255.0f;
  color.blue = static_cast<float>(blue) / 255.0f;
  host_->ChangeContactColor(name, color);
}
