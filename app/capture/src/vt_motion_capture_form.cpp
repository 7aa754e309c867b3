/*
 * Drives a capture session from a tool bar: connecting, sleeping and powering off devices,
 * calibrating, zeroing out and recording, with optional remote shutter keys. Most entries gather
 * actors through ActorSet, narrow them to device actors and send commands to their equipment.
 * Results come back through equipmentDelegate_, whose list of pending zero-outs this form fills. A
 * take is exported under a name the layer returns and renamed to recordPath_ when it ends, with
 * recording_ deciding whether a press starts or stops. Boxes and dialogs let events run, so the
 * shutter code checks its keys again after them.
 */
#include "capture/vt_motion_capture_form.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QVBoxLayout>

#include "capture/equipment_delegate_impl.h"
#include "capture/global_shortcut.h"
#include "capture/sound_player.h"
#include "capture/vt_record_setting_dialog.h"
#include "tlbase/vt_settings.h"
#include "tlcore/comm/equipment/family_commands.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/device_actor.h"
#include "tlcore/solver/equipment_ext.h"
#include "tlsdk/application_host.h"
#include "tlsdk/device_parameter_store.h"
#include "tlsdk/device_tools.h"
#include "tlsdk/host_backend.h"
#include "tlsdk/tl_application.h"
#include "widgets/q_tool_bar_ex.h"

namespace tc = tlcore::comm;
namespace ts = tlcore::solver;

namespace {

constexpr char kIconFolder[] = ":/toolbar/resources/toolbar/MotionCapture/";
constexpr char kIdleIcon[] = "Record1.png";
constexpr char kFirstBlinkIcon[] = "Record2.png";
constexpr char kSecondBlinkIcon[] = "Record3.png";
constexpr int kBlinkMs = 500;
constexpr int kUnknownMode = 5;
constexpr int kNetworkConnection = 1;

QIcon toolIcon(const char* name) { return QIcon(QString(kIconFolder) + name); }

// The application's host, through the running framework; null outside the application.
tlsdk::IApplicationHost* host() {
  tlsdk::TLApplication* framework = tlsdk::TLApplication::instance();
  return framework ? framework->host() : nullptr;
}

int box(const QString& text, int type) {
  tlsdk::IApplicationHost* application = host();
  return application ? application->messageBox(text, type, nullptr) : 0;
}

// State 1 marks a take begun by BeginRecord, 2 its saving and 0 its end.
void setRecordState(int state) {
  if (tlsdk::TLApplication* framework = tlsdk::TLApplication::instance()) {
    framework->setRecordState(state);
  }
}

// The equipment behind a device actor; null once it is gone.
tc::Equipment* equipmentOf(tlcore::DeviceActor* actor) {
  tlcore::EquipmentExt* extension = actor ? actor->GetEquipmentExt() : nullptr;
  return extension ? extension->GetEquipment() : nullptr;
}

// The sidecar of a recording: the record path without its last four characters, then ".xml".
QString parameterFilePath(const QString& recordPath) {
  return recordPath.left(recordPath.size() - 4) + ".xml";
}

// A key press as a remote's key makes it, posted to the focus widget.
void postKey(int key) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return;
  // The event queue takes ownership of the event, so it must be allocated with new and not deleted
  // here. The key is handled later, once control is back in an event loop.
  QCoreApplication::postEvent(
      focus, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), false, 1));
}

// The position in this array ties each key to its slot in recordKeys_ and messageBoxKeys_, so the
// three must keep the same length and order.
const std::array<QKeySequence, 4>& remoteKeys() {
  static const std::array<QKeySequence, 4> keys = {
      QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_B), QKeySequence(Qt::Key_Tab),
      QKeySequence("ctrl+shift+B")};
  return keys;
}

}  // namespace

VTMotionCaptureForm::VTMotionCaptureForm(QWidget* parent, Qt::WindowFlags flags)
    : VTMotionCaptureForm(parent, flags, capture::CaptureLayer::processWide()) {}

VTMotionCaptureForm::VTMotionCaptureForm(QWidget* parent, Qt::WindowFlags flags,
                                         capture::CaptureLayer layer)
    : tlsdk::ICaptureForm(parent, flags), layer_(std::move(layer)) {
  // The delegate works over its own copy of the layer, so both sides reach the same solver objects
  // and equipment list.
  equipmentDelegate_ = std::make_unique<EquipmentIDelegateimpl>(layer_);
  menuRunner_ = [](QMenu& menu) { return menu.exec(QCursor::pos()); };
  BuildToolBar();
  // AddEntry creates the entries with empty text; this first pass fills them in and so must follow
  // BuildToolBar.
  OnTranslate();
  // The timer only drives the blinking icon, despite the slot's name.
  connect(&blinkTimer_, &QTimer::timeout, this, &VTMotionCaptureForm::OnRecord);
  if (layer_.actors) layer_.actors->AddDelegate(this);
  if (layer_.core) layer_.core->AddDelegate(this);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::lastWindowClosed, this, &VTMotionCaptureForm::lastWindowClosed);
  }
  if (tlsdk::IApplicationHost* application = host()) {
    tlsdk::ApplicationEvents events;
    events.languageChanged = [this] { OnTranslate(); };
    application->connectEvents(this, events);
  }
}

VTMotionCaptureForm::~VTMotionCaptureForm() {
  DeleteShutterKeys();
  if (layer_.actors) layer_.actors->RemoveDelegate(this);
  if (layer_.core) layer_.core->RemoveDelegate(this);
  // The bridge must not call the listener once it is gone.
  EquipmentIDelegateimpl* listener = equipmentDelegate_.get();
  // Other listeners may have replaced this one on some equipment; theirs are left in place.
  if (layer_.equipments) {
    for (tlcore::EquipmentExt* equipment : layer_.equipments()) {
      if (equipment->GetDelegate() == listener) equipment->SetDelegate(nullptr);
    }
  }
  // The manager's delegate is cleared only if this form attached its own.
  if (layer_.setEquipmentsDelegate && attachedListener_) layer_.setEquipmentsDelegate(nullptr);
}

// Leaves the text empty and stores a function that sets it. The functions run again at each
// language change, so tr() is evaluated in the language then active. The text pointer is kept, so
// it must be a literal or live as long as the form.
QAction* VTMotionCaptureForm::AddEntry(const char* icon, const char* text) {
  QAction* action = toolBar_->addAction(toolIcon(icon), QString());
  textFunctions_.push_back([action, text] { action->setText(tr(text)); });
  return action;
}

void VTMotionCaptureForm::BuildToolBar() {
  formLayout_ = new QVBoxLayout(this);
  formLayout_->setContentsMargins(0, 0, 0, 0);
  formLayout_->setSpacing(0);
  auto* content = new QWidget(this);
  contentLayout_ = new QHBoxLayout(content);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(0);

  toolBar_ = new QToolBarEx(QString(), content);
  toolBar_->setObjectName("MotionCaptureToolBar");
  toolBar_->setIconSize(QSize(32, 32));
  toolBar_->setOrientation(Qt::Vertical);
  toolBar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  textFunctions_.push_back([this] { toolBar_->setWindowTitle(tr("&Motion Capture Toolbar")); });

  // This spacer and the one added last keep the entries together between them.
  addToolBarSpacer(toolBar_);
  recordAction_ = AddEntry(kIdleIcon, QT_TR_NOOP("Record"));
  connect(recordAction_, &QAction::triggered, this, &VTMotionCaptureForm::OnRecordAction);
  connectAction_ = AddEntry("Connect.png", QT_TR_NOOP("Connect"));
  connect(connectAction_, &QAction::triggered, this, &VTMotionCaptureForm::OnConnectAction);
  disconnectAction_ = AddEntry("Disconnect.png", QT_TR_NOOP("Disconnect"));
  connect(disconnectAction_, &QAction::triggered, this, &VTMotionCaptureForm::OnDisconnectAction);
  toolBar_->addSeparator();
  calibrateAction_ = AddEntry("Calibration.png", QT_TR_NOOP("Calibrate"));
  connect(calibrateAction_, &QAction::triggered, this, &VTMotionCaptureForm::OnCalibrationAction);
  toolBar_->addSeparator();
  zeroAction_ = AddEntry("Zero.png", QT_TR_NOOP("Zero out error"));
  connect(zeroAction_, &QAction::triggered, this, &VTMotionCaptureForm::OnZeroAction);
  toolBar_->addSeparator();
  shutterAction_ = AddEntry("shuttor_dark.png", QT_TR_NOOP("Toggle on Shutter function"));
  shutterAction_->setCheckable(true);
  connect(shutterAction_, &QAction::toggled, this, &VTMotionCaptureForm::OnShuttor);
  addToolBarSpacer(toolBar_);
  contentLayout_->addWidget(toolBar_);
  formLayout_->addWidget(content);

  // Has no button on the tool bar; it is reached by its shortcut.
  powerOffAction_ = new QAction(this);
  connect(powerOffAction_, &QAction::triggered, this, &VTMotionCaptureForm::OnPowerOffAction);

  tlsdk::IApplicationHost* application = host();
  if (application == nullptr) return;
  // Each shortcut triggers the action, so keyboard and tool bar share one path. The descriptions
  // are handed over as functions, to be translated when asked for.
  const struct {
    QKeySequence key;
    const char* description;
    QAction* action;
  } shortcuts[] = {
      {QKeySequence("Ctrl+1"), QT_TR_NOOP("Connect"), connectAction_},
      {QKeySequence("Ctrl+2"), QT_TR_NOOP("Disconnect"), disconnectAction_},
      {QKeySequence("Ctrl+3"), QT_TR_NOOP("Power off"), powerOffAction_},
      {QKeySequence("Ctrl+W"), QT_TR_NOOP("Calibration wizard"), calibrateAction_},
      {QKeySequence("Ctrl+Z"), QT_TR_NOOP("Zero out"), zeroAction_},
      {QKeySequence("Ctrl+R"), QT_TR_NOOP("Record"), recordAction_},
  };
  for (const auto& entry : shortcuts) {
    const char* description = entry.description;
    QShortcut* shortcut = application->addShortcut(
        this, [description] { return tr(description); }, entry.key);
    if (shortcut) connect(shortcut, &QShortcut::activated, entry.action, &QAction::trigger);
  }
}

QToolBar* VTMotionCaptureForm::captureToolBar() const { return toolBar_; }

void VTMotionCaptureForm::SetSceneToolBar(QToolBar* toolBar) {
  sceneToolBar_ = toolBar;
  // Index 0 puts the scene tool bar above the row holding the central widget and the capture tool
  // bar.
  formLayout_->insertWidget(0, toolBar);
}

void VTMotionCaptureForm::InsertCentralWidget(QWidget* widget) {
  // Index 0 places the widget left of the capture tool bar.
  contentLayout_->insertWidget(0, widget);
}

tlsdk::IEquipmentDelegate* VTMotionCaptureForm::equipmentDelegate() {
  return equipmentDelegate_.get();
}

void VTMotionCaptureForm::attachEquipmentDelegate() {
  if (!layer_.setEquipmentsDelegate) return;
  layer_.setEquipmentsDelegate(equipmentDelegate_.get());
  attachedListener_ = true;
}

// Returns the selected actors, or all of them when none is selected or allActors is set. With
// three actors and one selected, ActorSet(false) gives one and ActorSet(true) gives three; with
// none selected both give three.
std::vector<ts::Actor*> VTMotionCaptureForm::ActorSet(bool allActors) const {
  std::vector<ts::Actor*> set;
  if (layer_.actors == nullptr) return set;
  const int selected = layer_.actors->GetSelectedActorCount();
  if (!allActors && selected > 0) {
    for (int i = 0; i < selected; ++i) set.push_back(layer_.actors->GetSelectedActor(i));
  } else {
    for (int i = 0; i < layer_.actors->GetActorCount(); ++i) {
      set.push_back(layer_.actors->GetActor(i));
    }
  }
  return set;
}

// Drops null entries and actors without a device, keeping the order. An empty result is what
// callers report as no device.
std::vector<tlcore::DeviceActor*> VTMotionCaptureForm::DeviceActorsOf(
    const std::vector<ts::Actor*>& actors) const {
  std::vector<tlcore::DeviceActor*> devices;
  for (ts::Actor* actor : actors) {
    if (actor == nullptr || actor->GetKind() != ts::Actor::kDeviceActor) continue;
    if (auto* device = dynamic_cast<tlcore::DeviceActor*>(actor)) devices.push_back(device);
  }
  return devices;
}

void VTMotionCaptureForm::RunDeviceList() {
  const std::function<int(QWidget*)>& picker = tlsdk::deviceTools().execDevicePicker;
  if (!picker) {
    qWarning() << "The device list is not available.";
    return;
  }
  tlsdk::IApplicationHost* application = host();
  picker(application ? static_cast<QWidget*>(application->mainWindow()) : nullptr);
}

// With Wi-Fi enabled, or without settings, the user always picks from the device list. Otherwise
// the free devices not on the network are counted: none gives a message, one is connected
// directly, and several open the list.
void VTMotionCaptureForm::OnConnectAction() {
  VTSettings* settings = VTSettings::application();
  if (settings == nullptr || settings->boolValue("Settings/General/EnableWifi", true)) {
    RunDeviceList();
    return;
  }
  QVector<tlcore::EquipmentExt*> free;
  if (layer_.equipments) {
    for (tlcore::EquipmentExt* equipment : layer_.equipments()) {
      tc::Equipment* device = equipment->GetEquipment();
      // Free means that the device exists, has no actors yet and is not connected over the
      // network.
      if (device == nullptr || !equipment->GetDeviceActors().isEmpty() ||
          device->GetConnectionType() == kNetworkConnection) {
        continue;
      }
      free << equipment;
    }
  }
  if (free.isEmpty()) {
    box(tr("No Device!"), 2);
    return;
  }
  if (layer_.core) layer_.core->SetRunningMode(1, true);
  if (free.size() == 1) {
    // The listener and the hint are in place before the connect command, because the result
    // arrives at the listener and takes the hint down.
    onChangeDelegate(true);
    tc::Equipment* device = free.first()->GetEquipment();
    tlsdk::IApplicationHost* application = host();
    tc::reconnectDevice(device->GetHelper(), device->family,
                        static_cast<std::uint32_t>(application ? application->gyroType() : 2));
    return;
  }
  RunDeviceList();
}

void VTMotionCaptureForm::OnDisconnectAction() {
  // Checks the devices of all actors first, so the message appears only when nothing at all is
  // connected.
  if (DeviceActorsOf(ActorSet(true)).empty()) {
    box(tr("There is no device connecting."), 2);
    return;
  }
  bool suit = false;
  // One legacy or Drivara device in the set is enough to offer the choice between sleep and power
  // off; without any, sleep is the only action.
  for (tlcore::DeviceActor* actor : DeviceActorsOf(ActorSet())) {
    tc::Equipment* device = equipmentOf(actor);
    if (device && (device->family == tc::kLegacyFamily || device->family == tc::kDrivaraFamily)) {
      suit = true;
    }
  }
  if (!suit) {
    OnSensorSleepAction();
    return;
  }
  QMenu menu(this);
  QAction* sleep = menu.addAction(tr("Sleep"));
  QAction* powerOff = menu.addAction(tr("Power off"));
  // A dismissed menu returns null, which matches neither action, so nothing is sent.
  QAction* chosen = menuRunner_(menu);
  if (chosen == sleep) {
    OnSensorSleepAction();
  } else if (chosen == powerOff) {
    OnPowerOffAction();
  }
}

void VTMotionCaptureForm::OnSensorSleepAction() {
  // The take is closed before the devices are told to sleep, so it is exported and renamed while
  // they are still up.
  if (recording_) {
    EndRecord();
    if (tlsdk::IApplicationHost* application = host()) {
      application->showStatusMessage(tr("Recording stoped due to device disconnection."), 1, true,
                                     true);
    }
  }
  const std::vector<tlcore::DeviceActor*> actors = DeviceActorsOf(ActorSet());
  for (tlcore::DeviceActor* actor : actors) {
    if (tc::Equipment* device = equipmentOf(actor))
      tc::sleepDevice(device->GetHelper(), device->family);
  }
  if (actors.empty()) box(tr("There is no device detected."), 2);
}

void VTMotionCaptureForm::OnPowerOffAction() {
  // As for sleep, a running take is ended before the command goes out.
  if (recording_) {
    EndRecord();
    if (tlsdk::IApplicationHost* application = host()) {
      application->showStatusMessage(tr("Recording stoped due to device disconnection."), 1, true,
                                     true);
    }
  }
  const std::vector<tlcore::DeviceActor*> actors = DeviceActorsOf(ActorSet());
  for (tlcore::DeviceActor* actor : actors) {
    if (tc::Equipment* device = equipmentOf(actor)) {
      tc::powerOffDevice(device->GetHelper(), device->family);
    }
  }
  if (actors.empty()) box(tr("There is no device detected."), 2);
}

void VTMotionCaptureForm::OnCalibrationAction() {
  // A raised guard makes ShutterCalibration return at once, so the remote's calibrate key can't
  // start a second calibration while this one runs.
  ++calibrationGuard_;
  if (tlsdk::IApplicationHost* application = host()) application->calibrate(nullptr);
  calibrationGuard_ = 0;
  // Sets this form's delegate on the equipment again after calibration, without starting a search.
  onChangeDelegate(false);
}

// Returns true when a Tamber device was asked and its answer is still awaited, in which case the
// caller shows the hint. Other actors, and Tamber actors without equipment, are zeroed in the
// solver at once and return false.
bool VTMotionCaptureForm::RequestZeroOut(ts::Actor* actor) {
  if (actor == nullptr) return false;
  auto* device = actor->GetKind() == ts::Actor::kDeviceActor
                     ? dynamic_cast<tlcore::DeviceActor*>(actor)
                     : nullptr;
  if (device != nullptr && device->GetDeviceType() == tc::kTamberFamily) {
    tc::Equipment* equipment = equipmentOf(device);
    if (equipment != nullptr) {
      // Entered before the command is sent, so that a result arriving at once finds its entry.
      // Each request adds an entry and each result removes one, which is how the delegate knows
      // when to hide the hint.
      equipmentDelegate_->pendingZeroOuts().append(device->GetEquipmentExt());
      tc::zeroOutDevice(equipment->GetHelper(), equipment->family);
      return true;
    }
  }
  if (layer_.actorSolver) layer_.actorSolver->ZeroOutPosition(actor);
  return false;
}

void VTMotionCaptureForm::OnZeroAction() {
  bool waiting = false;
  // The |= does not short-circuit, so each actor is asked even after one is already waiting. The
  // single hint below covers all of them.
  for (ts::Actor* actor : ActorSet()) waiting |= RequestZeroOut(actor);
  tlsdk::IApplicationHost* application = host();
  if (waiting && application) application->showSearchingHint(QString(), this, true, 2);
}

// Zeroes out one given actor whatever the selection, with the same hint as the tool bar entry.
void VTMotionCaptureForm::ZeroOutActor(tlcore::DeviceActor* actor) {
  tlsdk::IApplicationHost* application = host();
  if (RequestZeroOut(actor) && application) {
    application->showSearchingHint(QString(), this, true, 2);
  }
}

void VTMotionCaptureForm::ReconnectActor(tlcore::DeviceActor* actor) {
  tc::Equipment* device = equipmentOf(actor);
  tlsdk::IApplicationHost* application = host();
  // Without its device no result would ever take the hint down.
  if (device == nullptr || application == nullptr) return;
  application->showSearchingHint(tr("Reconnecting"), nullptr, true, 1);
  // A Drivara hub connects as the device list connects it (LtsConnect), so that its result ends
  // the hint too.
  tc::reconnectDevice(device->GetHelper(), device->family,
                      static_cast<std::uint32_t>(application->gyroType()));
}

void VTMotionCaptureForm::OnShuttor(bool /*checked*/) {
  tlsdk::IApplicationHost* application = host();
  if (application == nullptr) return;
  // The host's flag decides the direction, not the button's checked state. 0 switches the shutter
  // mode on and 1 switches it off; another value changes nothing.
  const int flag = application->shutterFlag();
  if (flag == 0) {
    application->setShutterFlag(1);
    for (std::size_t i = 0; i < recordKeys_.size(); ++i) {
      // A key that still exists is kept, so switching on can't give it a second connection to
      // ShutterRecord.
      if (recordKeys_[i]) continue;
      recordKeys_[i] = new QShortcut(remoteKeys()[i], this);
      connect(recordKeys_[i], &QShortcut::activated, this, &VTMotionCaptureForm::ShutterRecord);
    }
    if (!calibrateKey_) {
      calibrateKey_ = new QShortcut(QKeySequence(Qt::Key_Up), this);
      connect(calibrateKey_, &QShortcut::activated, this, &VTMotionCaptureForm::ShutterCalibration);
    }
    for (QPointer<GlobalShortcut>& key : messageBoxKeys_) {
      if (!key) {
        key = new GlobalShortcut(this);
        // Key_unknown leaves the shortcut idle: GlobalShortcut installs its application filter
        // only for a real key. ShutterRecord arms these keys while its message box is open.
        key->setShortcut(QKeySequence(Qt::Key_unknown));
      }
    }
    if (!zeroKey_) {
      zeroKey_ = new QShortcut(QKeySequence(Qt::Key_Down), this);
      connect(zeroKey_, &QShortcut::activated, this, &VTMotionCaptureForm::OnZeroAction);
    }
    shutterAction_->setIcon(toolIcon("shuttor.png"));
  } else if (flag == 1) {
    application->setShutterFlag(0);
    DeleteShutterKeys();
    shutterAction_->setIcon(toolIcon("shuttor_dark.png"));
  }
}

// Disconnects each key before deleting it, so no late signal reaches the form. Null entries are
// harmless to delete, which lets the destructor call this even if the mode was never on or is
// already off.
void VTMotionCaptureForm::DeleteShutterKeys() {
  for (QPointer<QShortcut>& key : recordKeys_) {
    if (key) key->disconnect();
    delete key.data();
    key = nullptr;
  }
  for (QPointer<QShortcut>* key : {&calibrateKey_, &zeroKey_}) {
    if (*key) (*key)->disconnect();
    delete key->data();
    *key = nullptr;
  }
  for (QPointer<GlobalShortcut>& key : messageBoxKeys_) {
    if (key) key->disconnect();
    delete key.data();
    key = nullptr;
  }
}

void VTMotionCaptureForm::ShutterCalibration() {
  // Nonzero means a calibration is already running, started here or from the tool bar.
  if (calibrationGuard_ != 0) return;
  calibrationGuard_ = 1;
  const QPointer<QShortcut> key = calibrateKey_;
  if (key) {
    // While calibration runs the same remote key serves to confirm: it posts Enter to the focus
    // widget instead of starting over. Disconnecting first keeps one press from doing both.
    key->disconnect(this);
    connect(key, &QShortcut::activated, this, &VTMotionCaptureForm::OnDialgAccepted);
  }
  ++calibrationGuard_;
  if (tlsdk::IApplicationHost* application = host()) application->calibrate(nullptr);
  calibrationGuard_ = 0;
  onChangeDelegate(false);
  // The shutter mode may have been switched off meanwhile, taking the key with it.
  if (key) {
    key->disconnect(this);
    connect(key, &QShortcut::activated, this, &VTMotionCaptureForm::ShutterCalibration);
  }
  calibrationGuard_ = 0;
}

// Stands in for pressing Enter in whatever widget has the focus.
void VTMotionCaptureForm::OnDialgAccepted() { postKey(Qt::Key_Enter); }

// Posts Escape, which closes a message box that has the focus; used while the record keys are
// redirected.
void VTMotionCaptureForm::OnCloseMsgBox() { postKey(Qt::Key_Escape); }

void VTMotionCaptureForm::lastWindowClosed() {
  // Addresses the devices of all actors, whatever is selected.
  for (tlcore::DeviceActor* actor : DeviceActorsOf(ActorSet(true))) {
    if (tc::Equipment* device = equipmentOf(actor)) {
      tc::lastWindowClosedCommand(device->GetHelper(), device->family);
    }
  }
}

void VTMotionCaptureForm::OnActorRemoving(ts::Actor* /*actor*/, ts::ActorsManager*) {
  // The removal of any actor ends the take, not only that of a recorded or selected one.
  if (!recording_) return;
  EndRecord();
  if (tlsdk::IApplicationHost* application = host()) {
    application->showStatusMessage(tr("Recording stoped due to device disconnection."), 1, true,
                                   true);
  }
}

void VTMotionCaptureForm::OnRunningModeChanging(int newMode, int oldMode) {
  // Acts only on leaving mode 1: a change from 1 to 2 goes on, while 1 to 1 and 2 to 1 return
  // here.
  if (oldMode != 1 || newMode == 1 || !layer_.equipments) return;
  for (tlcore::EquipmentExt* equipment : layer_.equipments()) {
    if (equipment->GetDeviceActors().isEmpty()) continue;
    if (tc::Equipment* device = equipment->GetEquipment()) {
      // The sleep command goes out before the actors are destroyed, and only to equipment that had
      // some.
      tc::sleepDevice(device->GetHelper(), device->family);
    }
    equipment->DestroyActors();
  }
}

// Makes this form's delegate the listener of each equipment present now; equipment found later is
// not covered by this call.
void VTMotionCaptureForm::ChangeDelegate() {
  if (!layer_.equipments) return;
  for (tlcore::EquipmentExt* equipment : layer_.equipments()) {
    equipment->SetDelegate(equipmentDelegate_.get());
  }
}

void VTMotionCaptureForm::onChangeDelegate(bool startSearch) {
  ChangeDelegate();
  // The hint follows the listener, as the listener is what later hides it.
  if (startSearch) equipmentDelegate_->ShowSearching();
}

void VTMotionCaptureForm::onChangeDelegate() { onChangeDelegate(false); }

void VTMotionCaptureForm::OnTranslate() {
  for (const auto& setText : textFunctions_) setText();
}

// Recording.

void VTMotionCaptureForm::OnRecordAction() {
  // One entry both starts and stops. The empty path makes BeginRecord ask for the folder and name.
  if (recording_) {
    EndRecord();
  } else {
    BeginRecord(QString());
  }
}

void VTMotionCaptureForm::OnRecord() {
  // Each timer tick swaps the icon, so a full blink of two 500 ms phases takes one second.
  if (blinkPhase_) {
    recordAction_->setIcon(toolIcon(kFirstBlinkIcon));
    blinkPhase_ = false;
  } else {
    recordAction_->setIcon(toolIcon(kSecondBlinkIcon));
    blinkPhase_ = true;
  }
}

// Marks the take as running. It is called only after StartExport succeeded, so recording_ implies
// an open export that FinishExport must close.
void VTMotionCaptureForm::StartBlinking() {
  capture::playSound(":/sound/resources/sound/go.wav");
  recording_ = true;
  blinkTimer_.start(kBlinkMs);
}

// Keeps the name of the file the export writes to. An empty name, from a failed start or an absent
// callback, means nothing was opened: the user is told and false is returned, so callers must not
// go on to StartBlinking.
bool VTMotionCaptureForm::StartExport() {
  const std::string name = layer_.startExport ? layer_.startExport() : std::string();
  exportFileName_ = QString::fromLocal8Bit(name.c_str());
  if (!exportFileName_.isEmpty()) return true;
  box(tr("Recording can not start, because no file could be opened for it."), 3);
  return false;
}

void VTMotionCaptureForm::FinishExport() {
  // The export is stopped first, so the file is no longer being written when it is renamed.
  if (layer_.stopExport) layer_.stopExport();
  if (exportFileName_ == recordPath_) return;
  // QFile::rename does not overwrite. If the target exists or the move fails, the take stays under
  // its export name and the message gives both paths.
  if (!QFile::rename(exportFileName_, recordPath_)) {
    box(tr("The recording could not be saved as %1. It is kept in %2.")
            .arg(QDir::toNativeSeparators(recordPath_), QDir::toNativeSeparators(exportFileName_)),
        3);
  }
}

// Starts a take and returns whether it is running. An empty path opens the settings dialog; a
// given path is used as it is but must not exist yet. Failing any check returns false before an
// export is opened or an entry locked.
bool VTMotionCaptureForm::BeginRecord(const QString& path) {
  if (recording_ || layer_.actors == nullptr) return false;
  if (DeviceActorsOf(ActorSet(true)).empty()) {
    box(tr("There is no device connecting."), 2);
    return false;
  }
  // All actors are checked, not just the selected ones, and the first in mode 5 stops the start.
  for (ts::Actor* actor : ActorSet(true)) {
    if (layer_.actorSolver && layer_.actorSolver->GetSensorCombinationMode(actor) == kUnknownMode) {
      box(tr("Recording can not start, because actor %1 is not in a supported combination mode.")
              .arg(QString::fromLatin1(actor->GetName().c_str())),
          2);
      return false;
    }
  }
  tlsdk::IApplicationHost* application = host();
  if (application == nullptr) return false;
  if (application->messageBoxWithDontShow(
          "VTMotionCaptureForm::BeginRecord",
          tr("Some paremeters will be locked during recording, are you ready to record?"), 1,
          nullptr) == QMessageBox::No) {
    return false;
  }
  QString folder = recordFolder_;
  QString target = path;
  if (path.isEmpty()) {
    VTRecordSettingDialog dialog(this);
    if (application->execModal(dialog) != QDialog::Accepted) return false;
    folder = dialog.folder();
    // Folder "D:/takes" and name "walk" give "D:/takes/walk.raw"; the parameter file written below
    // then becomes "D:/takes/walk.xml".
    target = QString("%1/%2.raw").arg(dialog.folder(), dialog.fileName());
  } else if (QFileInfo::exists(path)) {
    box(tr("%1.raw already exists.").arg(QFileInfo(path).completeBaseName()), 2);
    return false;
  }
  recordPath_ = target;
  if (!StartExport()) return false;
  // Stored only once the export runs, so a failed start leaves the folder of the previous take in
  // place.
  recordFolder_ = folder;
  StartBlinking();
  // Tells ShutterRecord to end this take through EndRecord, which undoes the record state and the
  // locked entries.
  begunByBeginRecord_ = true;
  setRecordState(1);
  emit OnBeginRecord(recordPath_);
  // Connecting and calibrating stay disabled during the take; EndRecord enables them again.
  connectAction_->setEnabled(false);
  calibrateAction_->setEnabled(false);
  tlsdk::TLApplication* framework = tlsdk::TLApplication::instance();
  if (tlsdk::DeviceParameterStore* parameters =
          framework ? framework->deviceParameters() : nullptr) {
    parameters->exportTo(application->backend()->parameterActors(), parameterFilePath(recordPath_));
  }
  return true;
}

// Ends a take in order: announce saving, stop and rename the export, stop the blinking, and open
// the work directory if it changed. The state returns to 0 and OnEndRecord is emitted only after
// the file has its final place. Without a running take it does nothing.
void VTMotionCaptureForm::EndRecord() {
  if (!recording_) return;
  tlsdk::IApplicationHost* application = host();
  setRecordState(2);
  if (application) application->showLoading(this, -1, -1, true);
  FinishExport();
  capture::playSound(":/sound/resources/sound/over.wav");
  recording_ = false;
  blinkTimer_.stop();
  if (application) application->hideLoading();
  recordAction_->setIcon(toolIcon(kIdleIcon));
  // A take named by its caller keeps the folder of the last named one; with none, nothing moves.
  if (application && !recordFolder_.isEmpty() &&
      QDir(recordFolder_) != QDir(application->workDirectory())) {
    application->openWorkDirectory(recordFolder_, recordPath_);
  }
  recording_ = false;
  begunByBeginRecord_ = false;
  setRecordState(0);
  emit OnEndRecord(recordPath_);
  connectAction_->setEnabled(true);
  calibrateAction_->setEnabled(true);
}

// Toggles recording from a remote key. Unlike BeginRecord it asks no confirmation and sets no
// record state; a take it began is also finished here, while one from BeginRecord goes to
// EndRecord.
void VTMotionCaptureForm::ShutterRecord() {
  tlsdk::IApplicationHost* application = host();
  if (application == nullptr) return;
  if (recording_) {
    // A take begun through BeginRecord ends through EndRecord, so the record state and the
    // entries do not stay locked.
    if (begunByBeginRecord_) {
      EndRecord();
      return;
    }
    application->showLoading(this, -1, -1, true);
    FinishExport();
    capture::playSound(":/sound/resources/sound/over.wav");
    recording_ = false;
    blinkTimer_.stop();
    application->hideLoading();
    recordAction_->setIcon(toolIcon(kIdleIcon));
    if (!recordFolder_.isEmpty()) application->openWorkDirectory(recordFolder_, recordPath_);
    recording_ = false;
    return;
  }
  if (layer_.actors == nullptr || layer_.actors->GetActorCount() == 0) {
    // For the time of the message box below, the record keys close the box instead of recording.
    // Each key's sequence is lent to a GlobalShortcut, which filters events for the whole
    // application and whose press posts Escape.
    for (std::size_t i = 0; i < recordKeys_.size(); ++i) {
      if (!recordKeys_[i] || !messageBoxKeys_[i]) continue;
      recordKeys_[i]->disconnect(this);
      messageBoxKeys_[i]->setShortcut(recordKeys_[i]->key());
      connect(messageBoxKeys_[i], &GlobalShortcut::activated, this,
              &VTMotionCaptureForm::OnCloseMsgBox);
    }
    box(tr("No data can record."), 2);
    for (std::size_t i = 0; i < recordKeys_.size(); ++i) {
      // The box may have run while the shutter mode was switched off, so each key is checked
      // again. Setting Key_unknown releases the application filter, and the record keys get their
      // usual slot back.
      if (messageBoxKeys_[i]) {
        messageBoxKeys_[i]->disconnect(this);
        messageBoxKeys_[i]->setShortcut(QKeySequence(Qt::Key_unknown));
      }
      if (recordKeys_[i]) {
        recordKeys_[i]->disconnect(this);
        connect(recordKeys_[i], &QShortcut::activated, this, &VTMotionCaptureForm::ShutterRecord);
      }
    }
    return;
  }
  {
    VTRecordSettingDialog dialog(this);
    if (application->execModal(dialog) == QDialog::Accepted) {
      const QString target = QString("%1/%2.raw").arg(dialog.folder(), dialog.fileName());
      // StartExport reads no path, but a failed start must not leave the name of a take that never
      // ran, so the previous path is restored.
      const QString previous = recordPath_;
      recordPath_ = target;
      if (StartExport()) {
        recordFolder_ = dialog.folder();
        StartBlinking();
      } else {
        recordPath_ = previous;
      }
    }
  }
  // Renews the connection after the dialog, whatever its outcome. Disconnecting first leaves
  // exactly one, so a press toggles recording once.
  for (QPointer<QShortcut>& key : recordKeys_) {
    if (!key) continue;
    key->disconnect(this);
    connect(key, &QShortcut::activated, this, &VTMotionCaptureForm::ShutterRecord);
  }
}
