/*
 * Turns tool-bar clicks, the full-screen shortcut and actor events into calls on the scene widget.
 * initialize builds the tool bar, creates the widget with a host from makeHost_, then registers
 * the module as delegate of the application and the actors manager. A toggle passes the guard in
 * AddToggle before its handler reaches the widget; actor events test sceneWidget_ themselves. Both
 * widgets are held through QPointer because the main window owns them and may delete them first.
 * Translatable texts are kept as setter functions, which a language change runs again.
 */
#include "scene/mr_module.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QSignalMapper>
#include <QToolButton>

#include "scene/vt_motion_scene_widget.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/output_settings.h"
#include "tlsdk/ui_manager.h"
#include "widgets/q_tool_bar_ex.h"

namespace ts = tlcore::solver;

namespace {

// Leaves the application's full screen; nothing once the framework is gone.
void leaveFullScreen() {
  // Looks the framework up at each call and needs no module pointer, because the widget keeps this
  // function as a callback and may outlive the module.
  tlsdk::TLApplication* app = tlsdk::TLApplication::instance();
  tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr;
  if (ui != nullptr && ui->isFullScreen()) ui->exitFullScreen();
}

}  // namespace

MR_Module::MR_Module(HostFactory makeHost)
    : MR_Module(std::move(makeHost), ts::CoreSolver::GetInstance(),
                ts::ActorsManager::GetInstance(), ts::OutputSettings::GetInstance()) {}

MR_Module::MR_Module(HostFactory makeHost, ts::CoreSolver* core, ts::ActorsManager* actors,
                     ts::OutputSettings* settings)
    : makeHost_(std::move(makeHost)), core_(core), actors_(actors), settings_(settings) {}

MR_Module::~MR_Module() { uninitialize(); }

bool MR_Module::initialize(tlsdk::TLApplication* app) {
  tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr;
  // Fails before anything is built or stored, so a false return leaves no tool bar, widget or
  // registration behind.
  if (ui == nullptr || !makeHost_) return false;
  app_ = app;
  QWidget* central = ui->centralWidget();

  BuildToolBar(central);
  auto* widget = new VTMotionSceneWidget(makeHost_(), central, core_, actors_, settings_);
  widget->setObjectName("VTMotionSceneWidget");
  widget->setFullScreenExit(leaveFullScreen);
  sceneWidget_ = widget;
  ui->addToolBar(toolBar_);
  ui->addCentralWidget(widget);

  ui->registerShortcut(tlsdk::Shortcut([this] { ToggleFullScreen(); }, central,
                                       [] { return tr("Full Screen"); }, Qt::CTRL | Qt::Key_F));
  // The main window tells when the Ctrl key is let go; the module knows it by its signal only.
  QMainWindow* window = ui->mainWindow();
  // indexOfSignal gives -1 for a window without this signal, and the connection by name is then
  // left out.
  if (window != nullptr && window->metaObject()->indexOfSignal("sigCtrlKeyUp()") >= 0) {
    connect(window, SIGNAL(sigCtrlKeyUp()), this, SLOT(OnCtrlKeyUpEvent()));
  }
  // Registered last, when the tool bar and the widget exist for the callbacks to use. listening_
  // stands for both registrations together.
  app->addDelegate(this);
  actors_->AddDelegate(this);
  listening_ = true;
  return true;
}

// May be called repeatedly or without a successful initialize: listening_ lets the removals run
// once. The destructor relies on this when the module was already uninitialized.
void MR_Module::uninitialize() {
  if (!listening_) return;
  listening_ = false;
  if (app_ != nullptr) app_->removeDelegate(this);
  actors_->RemoveDelegate(this);
}

// The destructor ends the registrations first. The module must have been created with new, and the
// caller must not touch it afterwards.
void MR_Module::release() { delete this; }

QToolBar* MR_Module::toolBar() const { return toolBar_; }

VTMotionSceneWidget* MR_Module::sceneWidget() const { return sceneWidget_; }

void MR_Module::BuildToolBar(QWidget* parent) {
  auto* bar = new QToolBarEx(QString(), parent);
  // Must be set before the AddToggle calls below, which add their actions through toolBar_.
  toolBar_ = bar;
  bar->setObjectName("SceneViewToolBar");
  bar->setOrientation(Qt::Horizontal);
  bar->setIconSize(QSize(32, 32));
  bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  AddText([bar] { bar->setWindowTitle(tr("&Scene View Toolbar")); });

  auto* button = new QToolButton(bar);
  viewButton_ = button;
  button->setFixedWidth(80);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setPopupMode(QToolButton::InstantPopup);
  AddText([button] { button->setText(tr("&View ")); });
  auto* viewMenu = new QMenu(button);
  button->setMenu(viewMenu);

  QMenu* layouts = viewMenu->addMenu(QString());
  layoutMenu_ = layouts;
  AddText([layouts] { layouts->setTitle(tr("Window layout")); });
  // Gives each layout entry its position in layoutNames_ as a number, so one slot serves them all:
  // "Triple" is entry 2 and arrives as OnViewerLayoutChange(2). The order of the names therefore
  // decides the layout.
  auto* mapper = new QSignalMapper(this);
  for (int i = 0; i < layoutNames_.size(); ++i) {
    QAction* entry = layouts->addAction(QString());
    const QByteArray name = layoutNames_[i].toLatin1();
    // The setter holds its own copy of the bytes, since tr needs them again after this loop pass
    // has ended.
    AddText([entry, name] { entry->setText(tr(name.constData())); });
    mapper->setMapping(entry, i);
    connect(entry, &QAction::triggered, mapper, qOverload<>(&QSignalMapper::map));
  }
  connect(mapper, &QSignalMapper::mappedInt, this, &MR_Module::OnViewerLayoutChange);
  fullScreen_ = viewMenu->addAction(QString());
  AddText([this] { fullScreen_->setText(tr("Full Screen")); });
  connect(fullScreen_, &QAction::triggered, this, [this] { ToggleFullScreen(); });
  bar->addWidget(button);

  addToolBarSpacer(bar);
  background_ = AddToggle(QT_TR_NOOP("Background"), "background.png", true,
                          [this](bool on) { sceneWidget_->SetGroundVisible(on); });
  cameraTrackAction_ = AddToggle(QT_TR_NOOP("Camera Track"), "camera_track.png", false,
                                 [this](bool on) { OnCameraTrackToggled(on); });
  centerOfMassAction_ = AddToggle(QT_TR_NOOP("Center of Mass"), "mass.png", true,
                                  [this](bool on) { OnCenterOfMassToggled(on); });
  shadow_ = AddToggle(QT_TR_NOOP("Shadow"), "shandow.png", false,
                      [this](bool on) { sceneWidget_->SetShadowVisible(on); });
  originMarker_ = AddToggle(QT_TR_NOOP("Origin Marker"), "start_marker.png", true,
                            [this](bool on) { sceneWidget_->SetOriginMarkerVisible(on); });
  addToolBarSpacer(bar);
}

// The handler is connected after setChecked, so the initial state never reaches the widget.
// sourceText is kept as a bare pointer for later translations and must stay valid, as a string
// literal does. The guard in the connected lambda is what allows the handlers to use sceneWidget_
// without a test.
QAction* MR_Module::AddToggle(const char* sourceText, const char* icon, bool checked,
                              std::function<void(bool)> onToggled) {
  QAction* action = toolBar_->addAction(
      QIcon(QStringLiteral(":/toolbar/resources/toolbar/SceneView/") + icon), QString());
  action->setCheckable(true);
  // The initial state only sets the button: the view starts with the same defaults.
  action->setChecked(checked);
  AddText([action, sourceText] { action->setText(tr(sourceText)); });
  connect(action, &QAction::toggled, this, [this, onToggled](bool on) {
    if (sceneWidget_) onToggled(on);
  });
  return action;
}

void MR_Module::AddText(std::function<void()> setter) {
  setter();
  textSetters_.push_back(std::move(setter));
}

// Converts the zero-based menu index to a pane count: index 2 becomes three panes, which
// SetViewLayout turns back into the layout value 2.
void MR_Module::OnViewerLayoutChange(int nLayout) {
  if (sceneWidget_) sceneWidget_->SetViewLayout(nLayout + 1);
}

void MR_Module::OnLanguageChanged() {
  // The setters hold plain pointers to the tool bar's objects, so they may run only while those
  // objects live.
  for (const auto& setter : textSetters_) setter();
}

void MR_Module::OnCtrlKeyUpEvent() {}

void MR_Module::onLanguageChanged() { OnLanguageChanged(); }

void MR_Module::ToggleFullScreen() {
  tlsdk::TLUIManager* ui = app_ != nullptr ? app_->uiManager() : nullptr;
  if (ui == nullptr) return;
  // Asks the UI manager for the state instead of keeping a copy, so the shortcut, the menu entry
  // and the view's own exit cannot disagree.
  if (ui->isFullScreen()) {
    ui->exitFullScreen();
  } else {
    ui->enterFullScreen();
  }
}

// Remembers the choice so that OnCurrentActorChanged can apply it to the next current actor.
// Without a current actor the widget passes on the id "0".
void MR_Module::OnCameraTrackToggled(bool checked) {
  cameraTrack_ = checked;
  sceneWidget_->SetCameraTrace(actors_->GetCurrentActor(), checked);
}

void MR_Module::OnCenterOfMassToggled(bool checked) {
  centerOfMass_ = checked;
  sceneWidget_->SetCenterOfMassVisible(checked);
}

// Moves the trace to the new actor with the button's state unchanged; newActor may be null.
void MR_Module::OnCurrentActorChanged(ts::Actor* newActor, ts::Actor*, ts::ActorsManager*) {
  if (sceneWidget_) sceneWidget_->SetCameraTrace(newActor, cameraTrack_);
}

void MR_Module::OnActorRemoving(ts::Actor* actor, ts::ActorsManager*) {
  if (sceneWidget_) sceneWidget_->RemoveActor(actor);
}

void MR_Module::OnActorRenamed(ts::Actor* actor, ts::ActorsManager*) {
  if (sceneWidget_) sceneWidget_->RenameActor(actor);
}
