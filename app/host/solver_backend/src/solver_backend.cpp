/*
 * Joins the application to the solver library: it starts and releases the library's singletons,
 * brings the devices up, opens and records files, and hands over the stored settings. The
 * singletons hold the solving and playback state; the object itself keeps the running export, the
 * device start-up, the start-up calibration and the recent-file delegate. Delegates registered
 * here are unregistered before they are destroyed. Paths cross the border in both directions
 * between QString and the local 8-bit strings of the library.
 */
#include "host/solver_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "host/device_startup.h"
#include "host/startup_calibration.h"
#include "host/tellur_application.h"
#include "host/vt_recent_recorder.h"
#include "host/vt_status_indicator.h"
#include "tlbase/data_folders.h"
#include "tlbase/vt_settings.h"
#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/family_commands.h"
#include "tlcore/comm/equipment/net_address.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/comm/manager/equipments_manager.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/contact_editor.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/device_actor.h"
#include "tlcore/solver/equipment_ext.h"
#include "tlcore/solver/equipments_manager_ext.h"
#include "tlcore/solver/join_sensor_map.h"
#include "tlcore/solver/move_file.h"
#include "tlcore/solver/origin_exporter.h"
#include "tlcore/solver/output_pipe.h"
#include "tlcore/solver/output_settings.h"
#include "tlcore/solver/play_controller.h"
#include "tlsdk/device_actor_control.h"

namespace ts = tlcore::solver;

namespace {

// The sensor combination mode that no suit reaches (the last of the modes).
constexpr int kUndeterminedMode = 5;
// The device family of the hubs that reconnect when the solver settings or the gyro type change.
constexpr int kTamberFamily = 1;

ts::ActorsManager* actors() { return ts::ActorsManager::GetInstance(); }
ts::PlayController* player() { return ts::PlayController::GetInstance(); }

// The command helper of the actor's device; null once the device is gone.
tlcore::comm::BaseHelper* helperOf(tlcore::DeviceActor* actor) {
  tlcore::EquipmentExt* extension = actor ? actor->GetEquipmentExt() : nullptr;
  tlcore::comm::Equipment* equipment = extension ? extension->GetEquipment() : nullptr;
  return equipment ? equipment->GetHelper() : nullptr;
}

// Callers that get a path back from the library undo this with fromLocal8Bit. A character that the
// local encoding lacks does not survive the trip.
std::string localPath(const QString& path) { return path.toLocal8Bit().toStdString(); }

int combinationModeOf(ts::Actor& actor) {
  ts::ActorSolver* solver = actor.GetActorSolver();
  // An actor without a solver of its own is looked up in the shared solver.
  return (solver ? solver : ts::ActorSolver::GetInstance())->GetSensorCombinationMode(&actor);
}

// Calls f for every actor of the manager, in index order.
template <typename F>
void forEachActor(F f) {
  // The count is read again on each pass, so f must not add or remove actors, or the loop could
  // skip one or meet it twice.
  ts::ActorsManager* manager = actors();
  for (int i = 0; i < manager->GetActorCount(); ++i) f(*manager->GetActor(i));
}

}  // namespace

// The recent-file recorder hears of every file the play controller opens. The recorder itself
// knows nothing of the solver layer; this delegate passes the path on (decoded from the local
// 8-bit encoding the controller speaks).
class SolverBackend::RecentFiles : public ts::PlayController::IDelegate {
 public:
  // The recorder is not owned: it must outlive this delegate, which stays registered until
  // releaseSolver.
  explicit RecentFiles(VTRecentRecorder* recorder) : recorder_(recorder) {}
  void OnFileOpened(const std::string& path, int, ts::PlayController*) override {
    recorder_->recordOpenedFile(QString::fromLocal8Bit(path.c_str()), true);
  }

 private:
  VTRecentRecorder* recorder_;
};

// A null folder stands for the running program's own folder, and a null manager for the shared
// instance. Both are resolved when they are used, not here.
SolverBackend::SolverBackend(const QString& programFolder,
                             tlcore::comm::EquipmentsManager* equipments)
    : programFolder_(programFolder), equipments_(equipments) {}

SolverBackend::~SolverBackend() { delete statusIndicator_; }

bool SolverBackend::createSolver() {
  ts::CoreSolver* core = ts::CoreSolver::GetInstance();  // the library starts here
  core->Initialize();
  ts::ActorSolver::GetInstance()->Initialize();
  actors()->Initialize();
  // The returned instance is dropped on purpose: the call is made so that the object exists, and
  // no Initialize follows it here.
  ts::ContactEditor::GetInstance();
  ts::OutputPipe::GetInstance()->Initialize();
  ts::OutputSettings::GetInstance();
  return true;
}

void SolverBackend::createStatusIndicator(QObject* parent) {
  if (!statusIndicator_) statusIndicator_ = new VTStatusIndicator(parent);
}

void SolverBackend::initializePlayback() {
  player()->Initialize();
  TellurApplication* app = TellurApplication::instance();
  // A set recentFiles_ also means that the delegate is registered, so a second call does not add
  // another and each opened file is recorded once. Without an application or a recorder nothing is
  // registered.
  if (app && app->recentRecorder() && !recentFiles_) {
    recentFiles_ = std::make_unique<RecentFiles>(app->recentRecorder());
    player()->AddDelegate(recentFiles_.get());
  }
}

bool SolverBackend::startDevices() {
  // This address and port stay in force when there is no application or no settings object; a
  // missing port entry in the settings falls back on 7009 too.
  NetAddress host("", 7009);
  TellurApplication* app = TellurApplication::instance();
  if (app && app->settings()) {
    const VTSettings& settings = *app->settings();
    host.SetAddress(localPath(settings.stringValue("Settings/General/KinodeHostAddress", "")));
    host.SetPort(
        static_cast<std::uint16_t>(settings.uintValue("Settings/General/KinodeHostPort", 7009)));
  }
  // Listening before any equipment can connect, so that it sees the first device actor come.
  const std::vector<StartupCalibration::Step> calibration = StartupCalibration::Requested();
  // With no valid list calibration_ stays null, which is why the callback given to
  // setPrepareEquipment tests it.
  if (!calibration.empty()) {
    calibration_ =
        std::make_unique<StartupCalibration>(calibration, actors(), ts::ActorSolver::GetInstance());
  }
  devices_ = std::make_unique<DeviceStartup>(equipments(), DeviceStartup::ConnectFirstRequested());
  // All three callbacks are set before Start, because Start itself reports the address status,
  // attaches the bridge and may at once connect an equipment that is already present.
  devices_->setNetAddressListener([this](int status, bool atStart) {
    if (netAddressListener_) netAddressListener_(status, atStart);
  });
  // The bridge follows the manager's equipments from its start on.
  devices_->setAttachBridge([](tlcore::comm::EquipmentsManager* started) {
    return tlcore::EquipmentsManagerExt::GetInstance()->Initialize(started);
  });
  // The bridge makes an extension only when someone asks for it: the equipment connected here
  // needs one before its connect result arrives, or no actor follows it.
  devices_->setPrepareEquipment([this](tlcore::comm::Equipment* equipment) {
    tlcore::EquipmentsManagerExt::GetInstance()->GetEquipmentExt(equipment);
    // A simulated hub holds its calibration postures from its connect on.
    if (calibration_) calibration_->ConnectSent();
  });
  if (devices_->Start(host)) return true;
  // After a failed start neither object stays behind. Destroying the calibration takes it off the
  // actors manager and the solver, and a later startDevices can begin afresh.
  devices_.reset();
  calibration_.reset();
  return false;
}

void SolverBackend::stopDevices() {
  // Dropped ahead of the early return, so it goes even when no devices run. Its destructor
  // unregisters it before the bridge and the equipment go down.
  calibration_.reset();
  if (!devices_) return;
  // The bridge first, while the equipment it follows still exists.
  tlcore::EquipmentsManagerExt::GetInstance()->Release();
  // The destructor runs DeviceStartup::Stop, which releases the manager.
  devices_.reset();
}

void SolverBackend::applySolverSettings() {
  ts::CoreSolver* core = ts::CoreSolver::GetInstance();
  const std::string dataFolder = localPath(QDir::toNativeSeparators(coreSolverDataDirectory()));
  core->SetDataFolders(dataFolder.c_str(), dataFolder.c_str());

  // A map file beside the program replaces the built-in map; without one the built-in map stays.
  const QDir folder(programFolder_.isNull() ? QCoreApplication::applicationDirPath()
                                            : programFolder_);
  ts::JoinSensorMap tamber;
  if (tamber.Load(localPath(folder.filePath("TamberJoinSensorMap.xml")))) {
    core->SetTamberJoinSensorMap(tamber);
  }
  ts::JoinSensorMap legacy;
  if (legacy.Load(localPath(folder.filePath("LegacyJoinSensorMap.xml")))) {
    core->SetLegacyJoinSensorMap(legacy);
  }

  TellurApplication* app = TellurApplication::instance();
  // Without settings the data folders and the sensor maps are in place by now, but the output
  // formats keep their present values and no hub is reconnected.
  if (!app || !app->settings()) return;
  const VTSettings& settings = *app->settings();
  core->EnableGameModeForFingers(fingerConstraintFor(settings, app->isExpertMode()));
  // Converted as a plain value: a text that is no number reads 0.
  core->SetFeetContactOptimizationLevel(
      settings.value("Settings/Advanced/contactOptLevel", 2).toInt());

  ts::OutputSettings* output = ts::OutputSettings::GetInstance();
  const int rotation = settings.intValue("Settings/OutputFormat/Rotation", 1);
  const bool displacement = settings.boolValue("Settings/OutputFormat/Displacement", true);
  const bool reference = settings.boolValue("Settings/OutputFormat/Reference", false);
  output->SetBvhDataFormat(displacement, rotation);
  output->SetBvhDataWithReference(reference);
  output->SetCalculatedQuaternionDataType(
      settings.intValue("Settings/OutputFormat/CalcQuaternion", 0));
  output->SetCalculatedAccelerationDataType(
      settings.intValue("Settings/OutputFormat/CalcAcceleration", 0));
  output->SetCalculatedGyroDataType(settings.intValue("Settings/OutputFormat/CalcGyro", 0));
  output->SetDataOutputFrequencyRatio(settings.intValue("Settings/OutputFormat/Freq", 1));

  // Comes last, so that the hubs reconnect with all the settings above already handed over.
  reconnectHubActors();
}

int SolverBackend::runningMode() const { return ts::CoreSolver::GetInstance()->GetRunningMode(); }

bool SolverBackend::isRecordingOpen(const QString& path) const {
  if (player()->GetFileKind() == ts::PlayController::kNoFile) return false;
  std::string open;
  player()->GetFilePath(open);
  // The comparison is between files, not texts: a relative and an absolute path to the same
  // existing file count as equal. An empty path from the controller counts as nothing open.
  return !open.empty() && QFileInfo(QString::fromLocal8Bit(open.c_str())) == QFileInfo(path);
}

bool SolverBackend::openRecording(const QString& path) {
  // The opening is followed through the controller's delegates: VTStatusIndicator shows its
  // progress, and RecentFiles records the path.
  return player()->Open(localPath(path), true);
}

void SolverBackend::closeRecording() { player()->Close(ts::PlayController::kCloseForNextFile); }

void SolverBackend::releaseSolver() {
  // A running export is ended and its file moved first, while the library is still up.
  if (!exportPath_.empty()) stopRecording();
  ts::PlayController* controller = player();
  controller->Close(ts::PlayController::kCloseForLiveWork);
  if (recentFiles_) {
    // The controller keeps a plain pointer to the delegate, so it must be removed before the reset
    // destroys it. It stays registered through the Close above.
    controller->RemoveDelegate(recentFiles_.get());
    recentFiles_.reset();
  }
  actors()->Uninitialize();
  ts::OutputPipe::GetInstance()->Release();
  controller->Uninitialize();
  ts::CoreSolver::GetInstance()->Release();  // the player, then the library
}

bool SolverBackend::hasDeviceActor() const {
  bool found = false;
  // The loop has no early exit, so the results are gathered with |=: one device actor sets found,
  // and later actors cannot clear it.
  forEachActor([&found](ts::Actor& actor) { found |= actor.GetKind() == ts::Actor::kDeviceActor; });
  return found;
}

QStringList SolverBackend::actorsWithoutCombination() const {
  QStringList names;
  forEachActor([&names](ts::Actor& actor) {
    // Only device actors are named; a file actor in the same mode is passed over.
    if (actor.GetKind() == ts::Actor::kDeviceActor &&
        combinationModeOf(actor) == kUndeterminedMode) {
      names << QString::fromStdString(actor.GetName());
    }
  });
  return names;
}

std::list<tlsdk::ParameterActor> SolverBackend::parameterActors() const {
  std::list<tlsdk::ParameterActor> list;
  forEachActor([&list](ts::Actor& actor) { list.push_back(parameterActorOf(actor)); });
  return list;
}

bool SolverBackend::startRecording(const QString& rawFilePath) {
  // exportPath_ doubles as the sign that a recording runs: it is filled by a successful start and
  // cleared by stopRecording. A second start is refused here and leaves the running export and its
  // target path untouched.
  if (!exportPath_.empty()) return false;
  // The exporter chooses where the raw data is written and returns that path; an empty one means
  // that no recording began. The path the caller wants is only kept until the stop, when the file
  // is moved there.
  exportPath_ = ts::internal::OriginExporter().ExportRawData();
  if (exportPath_.empty()) return false;
  recordPath_ = rawFilePath;
  return true;
}

bool SolverBackend::stopRecording() {
  if (exportPath_.empty()) return false;
  ts::internal::OriginExporter().StopExportRawData();
  // The export has to stop before its file is moved, or data could still be written to it. Both
  // paths are cleared whatever comes of the move: after a failed one the result is false, a new
  // recording can start, and a second stop does not try the move again.
  const bool moved = ts::internal::MoveFile(exportPath_, localPath(recordPath_));
  exportPath_.clear();
  recordPath_.clear();
  return moved;
}

QString SolverBackend::libraryVersion() const {
  const std::uint16_t* v = ts::CoreSolver::GetInstance()->GetLibVersion();
  return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

void SolverBackend::sendPowerCommand(tlcore::DeviceActor* actor, int mode) {
  // The device may be gone while its actor remains; helperOf then gives null and the command is
  // dropped silently.
  if (actor) tlcore::comm::sendDevicePowerCommand(helperOf(actor), actor->GetDeviceType(), mode);
}

void SolverBackend::reconnectDevice(tlcore::DeviceActor* actor, std::uint32_t gyroType) {
  if (actor) tlcore::comm::reconnectDevice(helperOf(actor), actor->GetDeviceType(), gyroType);
}

bool SolverBackend::zeroOutActor(tlcore::DeviceActor* actor) {
  if (actor == nullptr) return false;
  // A Tamber hub is asked first. For another device, a device that is gone or a hub that reports
  // failure, the solver zeroes the actor's position instead, and the result is still false. So
  // false does not mean that nothing was done: true is kept for the hub's own zeroing.
  if (tlcore::comm::zeroOutDevice(helperOf(actor), actor->GetDeviceType())) return true;
  ts::ActorSolver::GetInstance()->ZeroOutPosition(actor);
  return false;
}

// The finger constraint is the expert's choice; everyone else solves fingers in game mode.
bool fingerConstraintFor(const QSettings& settings, bool expertMode) {
  // Outside expert mode the result is true and the stored value is not even read. In expert mode
  // the stored choice decides, and a missing entry counts as true.
  return !expertMode || settings.value("Settings/Advanced/fingerConstrain", true).toBool();
}

std::vector<ts::Actor*> actorsToReconnect(ts::ActorsManager& actors) {
  std::vector<ts::Actor*> hubs;
  for (int i = 0; i < actors.GetActorCount(); ++i) {
    ts::Actor* actor = actors.GetActor(i);
    // A file actor can carry the Tamber family too, from the device it was recorded with, but has
    // no live hub to reconnect, so its kind is tested as well.
    if (actor->GetKind() != ts::Actor::kFileActor && actor->GetDeviceType() == kTamberFamily) {
      hubs.push_back(actor);
    }
  }
  return hubs;
}

tlcore::comm::EquipmentsManager* SolverBackend::equipments() const {
  // The shared instance is asked for anew on each call. Callers such as netAddress and
  // setNetAddress still allow for a null manager.
  return equipments_ != nullptr ? equipments_ : tlcore::comm::EquipmentsManager::GetInstance();
}

HostBackend::LocalNetAddress SolverBackend::netAddress() const {
  tlcore::comm::EquipmentsManager* manager = equipments();
  if (manager == nullptr) return {};
  const NetAddress address = manager->GetNetAddress();
  return {QString::fromLocal8Bit(address.GetAddress().c_str()), address.GetPort()};
}

int SolverBackend::setNetAddress(const QString& address, std::uint16_t port) {
  tlcore::comm::EquipmentsManager* manager = equipments();
  // Without a manager no address can be used.
  constexpr int kNoLocalAddress = 3;
  return manager != nullptr ? manager->SetNetAddress(NetAddress(localPath(address), port))
                            : kNoLocalAddress;
}

bool SolverBackend::isLocalAddress(const QString& address) const {
  return NetAddress(localPath(address), 0).IsAvailable();
}

// Unlike applySolverSettings, this and the other single-value setters neither read the stored
// settings nor reconnect the hubs; a caller that needs the reconnection calls reconnectHubActors.
void SolverBackend::setFeetContactOptimizationLevel(int level) {
  ts::CoreSolver::GetInstance()->SetFeetContactOptimizationLevel(level);
}

void SolverBackend::enableGameModeForFingers(bool enable) {
  ts::CoreSolver::GetInstance()->EnableGameModeForFingers(enable);
}

void SolverBackend::reconnectHubActors() {
  for (ts::Actor* actor : actorsToReconnect(*actors())) {
    // The list was chosen by kind and family, not by class, so an entry that is no DeviceActor is
    // passed over here.
    if (auto* device = dynamic_cast<tlcore::DeviceActor*>(actor)) {
      tlsdk::DeviceActorControl(device).reconnect();
    }
  }
}

void SolverBackend::setDataOutputFrequencyRatio(int ratio) {
  ts::OutputSettings::GetInstance()->SetDataOutputFrequencyRatio(ratio);
}

void SolverBackend::setBvhDataFormat(bool withDisplacement, int rotationOrder) {
  ts::OutputSettings::GetInstance()->SetBvhDataFormat(withDisplacement, rotationOrder);
}

void SolverBackend::setBvhDataWithReference(bool withReference) {
  ts::OutputSettings::GetInstance()->SetBvhDataWithReference(withReference);
}

void SolverBackend::setCalculatedQuaternionDataType(int type) {
  ts::OutputSettings::GetInstance()->SetCalculatedQuaternionDataType(type);
}

void SolverBackend::setCalculatedAccelerationDataType(int type) {
  ts::OutputSettings::GetInstance()->SetCalculatedAccelerationDataType(type);
}

void SolverBackend::setCalculatedGyroDataType(int type) {
  ts::OutputSettings::GetInstance()->SetCalculatedGyroDataType(type);
}

tlsdk::ParameterActor parameterActorOf(ts::Actor& actor) {
  tlsdk::ParameterActor record;
  record.avatarIndex = actor.GetAvatarIndex();
  record.combinationMode = combinationModeOf(actor);
  // The class decides first, then the kind. An actor that is neither a device nor a file actor
  // keeps the record's default source, family, serial and path.
  if (auto* device = dynamic_cast<tlcore::DeviceActor*>(&actor)) {
    record.deviceFamily = device->GetDeviceType();
    tlcore::comm::BaseHelper* helper = device->GetEquipmentExt()->GetEquipment()->GetHelper();
    std::string serial;
    // Only these two helper classes are asked for a serial number; with another helper the record
    // gets an empty one.
    if (auto* drivara = dynamic_cast<tlcore::comm::DrivaraHelper*>(helper))
      serial = drivara->GetHubSerialNumber();
    else if (auto* tamber = dynamic_cast<tlcore::comm::TamberHelper*>(helper))
      serial = tamber->GetHubSerialNumber();
    record.hubSerial = QByteArray::fromStdString(serial);
  } else if (actor.GetKind() == ts::Actor::kFileActor) {
    record.source = tlsdk::ParameterActor::Source::kRecording;
    record.deviceFamily = actor.GetDeviceType();
    std::string path;
    // The path comes from the controller, not from the actor, so all file actors get the path of
    // the file open at this moment.
    player()->GetFilePath(path);
    record.recordingPath = QString::fromLocal8Bit(path.c_str());
  }
  return record;
}
