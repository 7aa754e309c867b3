/*
 * Runs one capture as a state machine: stage_ says which answer is awaited, and the delegate
 * callbacks and timers move it on. A hub goes from waiting through version and connecting to
 * streaming; a legacy receiver skips the version and has a separate starting step. Once streaming
 * begins, the exports run until the time is up, the frames stop, the device is lost or a file
 * fails. Those endings meet in Finish, which stops the exports before the device, and Release then
 * tears down the layers, lists the files and emits the exit code.
 */
#include "capture_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "CkLib.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/legacy_helper.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/device_actor.h"
#include "tlcore/solver/origin_exporter.h"

namespace capture {

namespace {

namespace comm = tlcore::comm;
namespace ts = tlcore::solver;

// The request codes that OnRequireResult compares with an answer's require field, to tell the
// awaited answer from others that arrive in the same stage.
constexpr std::uint32_t kConnectRequire = 1, kStopTransmissionRequire = 3, kSleepRequire = 15,
                        kStartStreamRequire = 45;
// Serial ports with the legacy and Drivara families.
constexpr std::uint32_t kCaptureMode = 0x13;
// A legacy connect that finds the suit already connected answers 10.
constexpr std::uint32_t kAlreadyConnected = 10;
// Compared only in Tick, once a second, so the run ends on the first tick at or past this limit
// and not at the exact moment.
constexpr int kSilenceLimitMs = 2000;
// The library's code for a file it cannot make or write.
constexpr int kOpenFileFailed = 7;
// The longest wait for the device's answer to a stop or sleep request; after it the run is
// released without the answer.
constexpr int kStopBoundMs = 3000;

// Flushed line by line, so that progress shows at once even when the output goes to a pipe or a
// file, where stdio would hold it back.
void say(const QString& line) {
  std::printf("%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}

void complain(const QString& line) {
  std::fprintf(stderr, "kinode-capture: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

QString familyName(int family) {
  switch (family) {
    case comm::kLegacyFamily:
      return QStringLiteral("legacy receiver");
    case comm::kTamberFamily:
      return QStringLiteral("Tamber hub");
    case comm::kDrivaraFamily:
      return QStringLiteral("Drivara hub");
    default:
      return QStringLiteral("family %1").arg(family);
  }
}

QString idList(const std::vector<std::uint8_t>& ids) {
  QStringList texts;
  for (std::uint8_t id : ids) texts << QString::number(id);
  return texts.join(' ');
}

QString versionText(const kmcp::drivara::VersionParts& v) {
  return QStringLiteral("%1.%2.%3.%4.%5")
      .arg(v.parts[0])
      .arg(v.parts[1])
      .arg(v.parts[2])
      .arg(v.parts[3])
      .arg(v.parts[4]);
}

}  // namespace

// Only wires the timers; none runs before Start. The answer timer covers finding, connecting and
// starting together, so its message depends on the stage in which it fires: still waiting means
// nothing answered, a later stage means a device was found but did not stream.
CaptureSession::CaptureSession(const CaptureOptions& options) : options_(options) {
  answerTimer_.setSingleShot(true);
  endTimer_.setSingleShot(true);
  stopTimer_.setSingleShot(true);
  connect(&answerTimer_, &QTimer::timeout, this, [this] {
    Finish(kNoDevice, stage_ == Stage::kWaiting
                          ? QStringLiteral("no device answered within %1 s").arg(options_.timeout)
                          : QStringLiteral("the device did not start streaming within %1 s")
                                .arg(options_.timeout));
  });
  connect(&endTimer_, &QTimer::timeout, this, [this] { Finish(kSuccess, QString()); });
  connect(&tickTimer_, &QTimer::timeout, this, &CaptureSession::Tick);
  connect(&stopTimer_, &QTimer::timeout, this, [this] {
    complain(QStringLiteral("the device did not answer the stop in time"));
    Release();
  });
}

CaptureSession::~CaptureSession() = default;

// Brings the layers up from the bottom: the output folder, the solver library, the equipment
// manager, then the bridge on top of it. A nonzero return means that finished will not be emitted,
// so the caller has to end the program itself.
int CaptureSession::Start() {
  const QString out = options_.out.isEmpty() ? QDir::currentPath() : options_.out;
  if (!QDir().mkpath(out)) {
    complain(QStringLiteral("could not write: cannot create the folder %1").arg(out));
    return kWriteFailed;
  }
  folder_ = QDir(out).absolutePath();
  // The data folder is handed over with a trailing slash and in the local 8-bit encoding; folder_
  // keeps the plain absolute path for messages.
  const QByteArray folder = (folder_ + '/').toLocal8Bit();

  ts::CoreSolver* core = ts::CoreSolver::GetInstance();  // the library starts here
  core->Initialize();
  core->SetDataFolders(folder.constData(), folder.constData());
  ts::ActorSolver::GetInstance()->Initialize();
  ts::ActorsManager::GetInstance()->Initialize();

  // Only the ports given, as configured ports: present while their device file exists.
  const QStringList ports = options_.ports;
  // The lambda holds its own copy of the port list and tests the paths at each call, so a port
  // whose device file appears later is included from the next call on.
  manager_ = std::make_unique<comm::EquipmentsManager>([ports] {
    comm::internal::PortList present;
    for (const QString& port : ports) {
      if (QFileInfo::exists(port))
        present.push_back(comm::internal::SerialPortDescription::FromName(port));
    }
    return present;
  });
  if (!manager_->Initialize(kCaptureMode)) {
    complain(QStringLiteral("the serial ports cannot be watched"));
    return kNoDevice;
  }
  tlcore::EquipmentsManagerExt* bridge = tlcore::EquipmentsManagerExt::GetInstance();
  if (!bridge->Initialize(manager_.get())) return kNoDevice;
  // Set before the probe below, because devices are taken up in OnNewEquipment; the list that
  // GetEquipments fills is not read.
  bridge->SetDelegate(this);
  QVector<tlcore::EquipmentExt*> found;
  bridge->GetEquipments(found);  // probes the ports once; the watcher does the rest
  answerTimer_.start(options_.timeout * 1000);
  say(QStringLiteral("probing %1").arg(options_.ports.join(", ")));
  return kSuccess;
}

// Takes the first device of a supported family. Once the stage has left kWaiting, further devices
// are ignored, and a Tamber hub is passed over without ending the wait.
void CaptureSession::OnNewEquipment(tlcore::EquipmentExt* equipment) {
  if (equipment == nullptr || stage_ != Stage::kWaiting) return;
  const int family = equipment->GetEquipment()->family;
  if (family != comm::kLegacyFamily && family != comm::kDrivaraFamily) return;
  say(QStringLiteral("found a %1 on %2")
          .arg(familyName(family),
               QString::fromStdString(equipment->GetEquipment()->GetPortName())));
  Connect(equipment);
}

// The stage is set before each request, so that its answer finds the matching case in
// OnRequireResult however soon it arrives.
void CaptureSession::Connect(tlcore::EquipmentExt* equipment) {
  equipment_ = equipment;
  equipment_->SetDelegate(this);
  comm::BaseHelper* helper = equipment_->GetEquipment()->GetHelper();
  if (auto* hub = dynamic_cast<comm::DrivaraHelper*>(helper)) {
    stage_ = Stage::kVersion;
    hub->QueryHubFirmwareVersion();
  } else if (auto* legacy = dynamic_cast<comm::LegacyHelper*>(helper)) {
    stage_ = Stage::kConnecting;
    legacy->Connect();
  }
}

// What follows a loss depends on the stage. While streaming it ends the run as a lost stream;
// while stopping there is no answer left to wait for, so the run is released.
void CaptureSession::OnEquipmentLost(tlcore::EquipmentExt* equipment) {
  if (equipment != equipment_) return;
  // The bridge ends the actors once this returns, and with them their exports: they are closed
  // here, while their failures can still be heard.
  StopExports();
  equipment_ = nullptr;
  // The bridge destroys the extension once this returns: the rest waits for the next turn.
  if (stage_ == Stage::kStreaming) {
    QTimer::singleShot(0, this,
                       [this] { Finish(kStreamLost, QStringLiteral("the device was lost")); });
  } else if (stage_ == Stage::kStopping) {
    QTimer::singleShot(0, this, [this] { Release(); });
  } else if (stage_ != Stage::kDone) {
    // Before streaming a loss is no failure: the next device may still be taken. The answer timer
    // keeps running, so with a timeout of 10 s and a loss after 6 s, the next device has 4 s left
    // to start streaming.
    stage_ = Stage::kWaiting;
  }
}

// An answer is read according to the stage, and one that does not belong to it is dropped. Results
// from a device other than the current one, or with no current device, end here too.
void CaptureSession::OnRequireResult(const comm::RequireResult* result,
                                     tlcore::EquipmentExt* equipment) {
  if (equipment != equipment_ || result == nullptr) return;
  comm::BaseHelper* helper = equipment_->GetEquipment()->GetHelper();
  switch (stage_) {
    case Stage::kVersion:
      // The version is only reported. Whatever result arrives first in this stage moves on to
      // connecting, so a hub that cannot tell its version is still captured.
      if (auto* version = dynamic_cast<const comm::DrivaraHubFirmwareVersioResult*>(result)) {
        say(QStringLiteral("hub firmware version %1").arg(versionText(version->hubVersion.first)));
      } else {
        say(QStringLiteral("hub firmware version unknown"));
      }
      stage_ = Stage::kConnecting;
      static_cast<comm::DrivaraHelper*>(helper)->LtsConnect();
      break;
    case Stage::kConnecting:
      if (result->Type() != 1 || result->require != kConnectRequire) break;
      // A hub streams as soon as it is connected. A legacy receiver must also be told to start,
      // and its streaming begins only after that second answer.
      if (equipment_->GetEquipment()->family == comm::kDrivaraFamily) {
        if (result->result != 0) {
          Finish(kNoDevice, QStringLiteral("the hub refused to connect (%1)").arg(result->result));
        } else {
          StartStreaming();
        }
      } else if (result->result == 0 || result->result == kAlreadyConnected) {
        stage_ = Stage::kStarting;
        static_cast<comm::LegacyHelper*>(helper)->StartCalculation();
      } else {
        Finish(kNoDevice,
               QStringLiteral("the receiver refused to connect (%1)").arg(result->result));
      }
      break;
    case Stage::kStarting:
      if (result->Type() != 1 || result->require != kStartStreamRequire) break;
      if (result->result != 0) {
        Finish(kNoDevice, QStringLiteral("the receiver did not start (%1)").arg(result->result));
      } else {
        StartStreaming();
      }
      break;
    case Stage::kStopping:
      // The result value is not looked at: a refusal ends the wait just as a success does, since
      // the run is released either way.
      if (result->Type() == 1 &&
          (result->require == kStopTransmissionRequire || result->require == kSleepRequire)) {
        Release();
      }
      break;
    default:
      break;
  }
}

// Reports the device, starts the exports and only then the timers, so the recording time does not
// include the setup. A failed export does not stop the others from being tried, which lets one run
// name each file that could not be opened.
void CaptureSession::StartStreaming() {
  answerTimer_.stop();
  const QVector<tlcore::DeviceActor*> actors = equipment_->GetDeviceActors();
  if (actors.isEmpty()) {
    Finish(kNoDevice, QStringLiteral("the device streams no actor"));
    return;
  }
  stage_ = Stage::kStreaming;
  comm::Equipment* device = equipment_->GetEquipment();
  say(QStringLiteral("family %1 (%2), %3 Hz")
          .arg(device->family)
          .arg(familyName(device->family))
          .arg(device->GetDataFrequency()));
  say(QStringLiteral("sensor ids: %1").arg(idList(device->GetSensorIds())));
  if (auto* hub = dynamic_cast<comm::DrivaraHelper*>(device->GetHelper())) {
    const std::string serial = hub->GetHubSerialNumber();
    if (!serial.empty()) say(QStringLiteral("hub serial %1").arg(QString::fromStdString(serial)));
  }

  ts::internal::OriginExporter exporter;
  // Read before the first export starts, so that the total in Finish spans the whole recording.
  pushesAtStart_ = equipment_->GetPushCount();
  const std::string raw = exporter.ExportRawData();
  if (raw.empty()) {
    OpenFailed(QStringLiteral("the raw recording"));
  } else {
    outputs_.push_back({FileKind::kRaw, QString::fromStdString(raw), -1, true});
  }
  ts::ActorSolver* solver = ts::ActorSolver::GetInstance();
  for (tlcore::DeviceActor* actor : actors) {
    // An actor with a first id of 18 and 17 sensors shows 18 to 34; one without a sensor count
    // shows the range 1 to 255.
    say(QStringLiteral("actor %1: avatar %2, sensor ids %3 to %4")
            .arg(QString::fromStdString(actor->GetName()))
            .arg(actor->GetAvatarIndex())
            .arg(actor->GetSensorCount() > 0 ? actor->GetFirstSensorId() : 1)
            .arg(actor->GetSensorCount() > 0
                     ? actor->GetFirstSensorId() + actor->GetSensorCount() - 1
                     : 255));
    const std::string bvh = exporter.ExportBvhData(actor);
    if (bvh.empty()) {
      OpenFailed(QStringLiteral("the BVH file of avatar %1").arg(actor->GetAvatarIndex()));
    } else {
      outputs_.push_back(
          {FileKind::kBvh, QString::fromStdString(bvh), actor->GetAvatarIndex(), true});
    }
  }
  tlcore::DeviceActor* first = actors.front();
  // The raw text export follows one sensor of the first actor only. A bone without a sensor is
  // mentioned but is no failure: the raw and BVH recordings go on.
  const int sensorId = solver->GetSensorId(options_.boneIndex, first);
  if (sensorId <= 0) {
    complain(QStringLiteral("%1 carries no sensor: no raw text export").arg(options_.bone));
  } else if (const char* text = CkExportRawDataTxt(first->GetAvatarIndex(), sensorId)) {
    outputs_.push_back(
        {FileKind::kText, QString::fromLocal8Bit(text), first->GetAvatarIndex(), true});
    say(QStringLiteral("%1 is sensor %2").arg(options_.bone).arg(sensorId));
  } else if (CkGetLastErrorCode() == kOpenFileFailed) {
    OpenFailed(QStringLiteral("the raw text file of %1").arg(options_.bone));
  } else {
    complain(QStringLiteral("no raw text export: %1").arg(libraryFailure()));
  }
  // The stage is already kStreaming here, so Finish stops the exports that did start. The tick and
  // end timers have not been started yet.
  if (writeFailed_) {
    Finish(kWriteFailed, QString());
    return;
  }

  // Both counters begin at the present count, so that frames pushed during the setup do not swell
  // the first frames per second figure.
  lastPushes_ = pushesAtLastTick_ = equipment_->GetPushCount();
  streaming_.start();
  sinceLastPush_.start();
  tickTimer_.start(1000);
  endTimer_.start(options_.seconds * 1000);
}

// A changed push count restarts the silence clock, so silence is measured from the tick that last
// saw new frames. If they stop between the ticks at 5 s and 6 s, the tick at 6 s still sees a
// change, and the one at about 8 s ends the run.
void CaptureSession::Tick() {
  if (stage_ != Stage::kStreaming || equipment_ == nullptr) return;
  const std::uint64_t pushes = equipment_->GetPushCount();
  if (pushes != lastPushes_) {
    lastPushes_ = pushes;
    sinceLastPush_.restart();
  }
  say(QStringLiteral("%1 s: %2 frames received, %3 frames/s")
          .arg(streaming_.elapsed() / 1000)
          .arg(pushes)
          .arg(pushes - pushesAtLastTick_));
  pushesAtLastTick_ = pushes;
  if (sinceLastPush_.elapsed() >= kSilenceLimitMs) {
    Finish(kStreamLost, QStringLiteral("no frame for 2 s: the stream stopped"));
  }
}

// The first call decides the outcome; later ones return at once, so a timer that fires during the
// stop cannot replace the exit code.
void CaptureSession::Finish(int code, const QString& why) {
  if (stage_ == Stage::kStopping || stage_ == Stage::kDone) return;
  exitCode_ = code;
  if (!why.isEmpty()) complain(why);
  answerTimer_.stop();
  endTimer_.stop();
  tickTimer_.stop();
  // Noted before StopDevice moves the stage on. After a loss equipment_ is null, and the frame
  // total is left out because its counter went with the device.
  const bool streamed = equipment_ != nullptr && stage_ == Stage::kStreaming;
  StopExports();
  // From the start of the first export to the end of the last.
  if (streamed) {
    say(QStringLiteral("%1 frames received while recording")
            .arg(equipment_->GetPushCount() - pushesAtStart_));
  }
  // Lost data outweighs every other outcome.
  if (writeFailed_) exitCode_ = kWriteFailed;
  StopDevice();
}

void CaptureSession::OpenFailed(const QString& what) {
  writeFailed_ = true;
  complain(QStringLiteral("could not write %1 into %2: %3").arg(what, folder_, libraryFailure()));
}

void CaptureSession::WriteFailed(const QString& file, const QString& reason,
                                 const QString& outcome) {
  writeFailed_ = true;
  complain(QStringLiteral("could not write %1: %2; %3").arg(file, reason, outcome));
}

// May be called more than once: an output whose running flag is cleared is skipped. After a loss
// OnEquipmentLost calls it first, and the later call from Finish finds nothing to do.
void CaptureSession::StopExports() {
  ts::internal::OriginExporter exporter;
  // The raw text and BVH files first, the raw recording last: it holds what the others show.
  for (int pass = 0; pass < 2; ++pass) {
    for (Output& output : outputs_) {
      // Pass 0 skips the raw recording and pass 1 skips everything else.
      if (!output.running || (output.kind == FileKind::kRaw) != (pass == 1)) continue;
      output.running = false;
      // Each stop starts by clearing the library's last error: what is left is its own failure.
      switch (output.kind) {
        case FileKind::kText:
          CkStopExportRawDataTxt(output.avatar);
          break;
        case FileKind::kBvh:
          CkStopExportBvhData(output.avatar);
          break;
        case FileKind::kRaw:
          exporter.StopExportRawData();
          break;
      }
      if (CkGetLastErrorCode() == 0) continue;
      const QString reason = libraryFailure();
      if (output.kind == FileKind::kBvh) {
        // The motion lines never became a BVH file: their unfinished file goes.
        const QString lines = bvhMotionLines(output.path);
        QFile::remove(lines);
        WriteFailed(output.path, reason, QStringLiteral("its unfinished %1 is removed").arg(lines));
      } else if (recordsIn(output.kind, output.path) > 0) {
        WriteFailed(output.path, reason, QStringLiteral("what was written before is kept"));
      } else {
        QFile::remove(output.path);
        WriteFailed(output.path, reason, QStringLiteral("it held nothing readable and is removed"));
      }
    }
  }
}

// The device is asked to stop only after a normal end. After a failure, or when the request is not
// accepted, no answer is awaited and the release follows at once.
void CaptureSession::StopDevice() {
  const bool streamed = stage_ == Stage::kStreaming;
  stage_ = Stage::kStopping;
  comm::BaseHelper* helper =
      equipment_ != nullptr ? equipment_->GetEquipment()->GetHelper() : nullptr;
  bool asked = false;
  if (streamed && exitCode_ == kSuccess) {
    if (auto* hub = dynamic_cast<comm::DrivaraHelper*>(helper)) {
      asked = hub->StopTransmission();
    } else if (auto* legacy = dynamic_cast<comm::LegacyHelper*>(helper)) {
      asked = legacy->Sleep();
    }
  }
  if (asked) {
    // From here either the answer in OnRequireResult, the loss of the device or this timer leads
    // to Release.
    stopTimer_.start(kStopBoundMs);
  } else {
    Release();
  }
}

// Reached from several paths, but the stage check lets only the first call through, so finished is
// emitted once. The delegate is detached before anything is torn down, so the bridge has no
// session to call back, and the bridge goes before the manager it was initialized with.
void CaptureSession::Release() {
  if (stage_ == Stage::kDone) return;
  stage_ = Stage::kDone;
  stopTimer_.stop();
  tlcore::EquipmentsManagerExt::GetInstance()->SetDelegate(nullptr);
  tlcore::EquipmentsManagerExt::GetInstance()->Release();
  equipment_ = nullptr;
  if (manager_) manager_->Release();
  ts::ActorsManager::GetInstance()->Uninitialize();
  ts::CoreSolver::GetInstance()->Release();
  // Only the files that hold a frame; a recording that never got one says so.
  QStringList written;
  // Counted after the library is released, from the files themselves and not from what the exports
  // reported.
  for (const Output& output : outputs_) {
    if (recordsIn(output.kind, output.path) > 0) written << output.path;
  }
  if (!written.isEmpty()) {
    say(QStringLiteral("files:"));
    for (const QString& file : written) say(QStringLiteral("  %1").arg(file));
  } else if (writeFailed_) {
    say(QStringLiteral("no file was written"));
  } else if (!outputs_.empty()) {
    say(QStringLiteral("no file was written: no frame was recorded"));
  }
  // Comes last, when the layers are down and the list is printed, so a receiver may end the
  // program right away.
  emit finished(exitCode_);
}

}  // namespace capture
