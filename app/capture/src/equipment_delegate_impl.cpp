/*
 * Turns equipment events and command results into status lines, message boxes and follow-up
 * actions. A result enters through OnRequireResult, passes HandleResult and, for a connect,
 * OnConnectResult; a finished zero-out or a successful Tamber connect then gets a second step.
 * Boxes and dialogs run an event loop in which equipment can be lost, so the code asks
 * capture::isPresent before it uses the equipment again. connecting_ and pendingZeroOuts_ tie the
 * searching hint to the work still awaited.
 */
#include "capture/equipment_delegate_impl.h"

#include <QDebug>
#include <QMainWindow>
#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>

#include "capture/mode_match_hint_dlg.h"
#include "capture/vt_tamber_candidate_sensor_map_dlg.h"
#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/legacy_helper.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/device_actor.h"
#include "tlsdk/application_host.h"
#include "tlsdk/tl_application.h"

namespace tc = tlcore::comm;

namespace {

// Operation codes of the results heard here.
constexpr std::uint32_t kConnect = 1, kFirmwareVersion = 6, kZeroOut = 17, kSensorList = 22,
                        kSensorRecord = 23, kStartStream = 45;
// Result codes.
constexpr std::uint32_t kNoSensor = 1, kTimeOut = 7, kHardwareError = 8, kSensorsMissing = 10;
// A full Drivara suit.
constexpr std::size_t kFullSuitSensors = 17;
// The combination mode no suit forms ("Unknown mode").
constexpr int kUnknownMode = 5;

tlsdk::IApplicationHost* host() {
  tlsdk::TLApplication* framework = tlsdk::TLApplication::instance();
  return framework ? framework->host() : nullptr;
}

// Without a host the text is dropped, so callers need no check of their own.
void status(const QString& text, int level) {
  if (tlsdk::IApplicationHost* application = host()) {
    application->showStatusMessage(text, level, true, true);
  }
}

// Returns 0 when there is no host. That differs from QMessageBox::Yes, so the questions asked here
// then count as refused.
int box(const QString& text, int type) {
  tlsdk::IApplicationHost* application = host();
  return application ? application->messageBox(text, type, nullptr) : 0;
}

// A text the device supplied, as plain text: control characters are dropped.
QString deviceText(const std::string& text) {
  QString plain = QString::fromLatin1(text.c_str());
  plain.remove(QRegularExpression("[\\x00-\\x1f\\x7f]"));
  return plain;
}

// Gives the helper only when the device exists, its family matches and the cast succeeds;
// otherwise null. Callers use it again after each box instead of keeping a helper pointer across
// it.
template <typename Helper>
Helper* helperOf(tlcore::EquipmentExt* equipment, int family) {
  tc::Equipment* device = equipment ? equipment->GetEquipment() : nullptr;
  if (device == nullptr || device->family != family) return nullptr;
  return dynamic_cast<Helper*>(device->GetHelper());
}

int familyOf(tlcore::EquipmentExt* equipment) {
  tc::Equipment* device = equipment ? equipment->GetEquipment() : nullptr;
  return device ? device->family : -1;
}

}  // namespace

EquipmentIDelegateimpl::EquipmentIDelegateimpl(capture::CaptureLayer layer)
    : layer_(std::move(layer)) {}

// Remembered so that OnEquipmentLost can take the hint down if this device goes before its connect
// result arrives; the result itself clears it.
void EquipmentIDelegateimpl::SetConnectingEquipment(tc::Equipment* equipment) {
  connecting_ = equipment;
}

void EquipmentIDelegateimpl::ShowSearching() {
  if (tlsdk::IApplicationHost* application = host()) {
    application->showSearchingHint(tr("Searching"), nullptr, true, 1);
  }
}

void EquipmentIDelegateimpl::HideHint() {
  tlsdk::IApplicationHost* application = host();
  if (application && application->isSearchingHintShown()) application->hideSearchingHint();
}

// A legacy device is announced at once by its port name. The two hub families are first asked for
// their pid, and the announcement follows when the answer reaches OnRequireResult as type 0.
void EquipmentIDelegateimpl::OnNewEquipment(tlcore::EquipmentExt* equipment) {
  tc::Equipment* device = equipment ? equipment->GetEquipment() : nullptr;
  if (device == nullptr) return;
  switch (device->family) {
    case tc::kLegacyFamily:
      status(tr("Legacy:") + "(" + deviceText(device->GetPortName()) + ")" + tr(" is Discovered!"),
             0);
      break;
    case tc::kTamberFamily:
      // Set before the query, so that the answer has a listener.
      equipment->SetDelegate(this);
      if (auto* hub = helperOf<tc::TamberHelper>(equipment, tc::kTamberFamily)) hub->QueryHubPid();
      break;
    case tc::kDrivaraFamily:
      equipment->SetDelegate(this);
      if (auto* hub = helperOf<tc::DrivaraHelper>(equipment, tc::kDrivaraFamily)) {
        hub->QueryHubPid();
      }
      break;
    default:
      break;
  }
}

void EquipmentIDelegateimpl::OnEquipmentLost(tlcore::EquipmentExt* equipment) {
  tc::Equipment* device = equipment ? equipment->GetEquipment() : nullptr;
  // No connect result can be counted on from a lost device, so the hint is taken down here.
  if (device != nullptr && device == connecting_) {
    HideHint();
    connecting_ = nullptr;
  }
  // Every entry of the equipment goes: it is destroyed after this call, and an entry left behind
  // would keep the hint up for good.
  if (pendingZeroOuts_.removeAll(equipment) > 0 && pendingZeroOuts_.isEmpty()) HideHint();
  if (device == nullptr) return;

  QString prefix, identity;
  switch (device->family) {
    case tc::kTamberFamily: {
      prefix = "Kinode:";
      auto* hub = dynamic_cast<tc::TamberHelper*>(device->GetHelper());
      identity = hub ? deviceText(hub->GetHubSerialNumber()) : QString();
      // Falls back to an address when the hub gave no serial number: connection type 2 shows the
      // port name, the other types the network address.
      if (identity.isEmpty()) {
        identity = device->GetConnectionType() != 2 ? deviceText(device->GetNetAddress().ToString())
                                                    : deviceText(device->GetPortName());
      }
      break;
    }
    case tc::kDrivaraFamily: {
      prefix = "Kinode Pro:";
      auto* hub = dynamic_cast<tc::DrivaraHelper*>(device->GetHelper());
      identity = hub ? deviceText(hub->GetHubSerialNumber()) : QString();
      break;
    }
    default:
      prefix = "Legacy:";
      identity = deviceText(device->GetPortName());
      break;
  }
  status(prefix + "(" + identity + ")" + tr(" is Lost!"), 0);
}

// Dispatches by result type: 0 carries a hub pid, 7 ends the search with a refusal, and 1 is the
// result of a command with its operation and result codes.
void EquipmentIDelegateimpl::OnRequireResult(const tc::RequireResult* result,
                                             tlcore::EquipmentExt* equipment) {
  if (result == nullptr || equipment == nullptr) return;
  switch (result->Type()) {
    case 0: {
      const auto* pid = dynamic_cast<const tc::HubPidResult*>(result);
      if (pid == nullptr) return;
      const int family = familyOf(equipment);
      const QString prefix = family == tc::kTamberFamily    ? tr("Kinode:")
                             : family == tc::kDrivaraFamily ? tr("Kinode Pro:")
                                                            : tr("Device:");
      status(prefix + "(" + deviceText(pid->GetPid()) + ")" + tr(" is Discovered!"), 0);
      break;
    }
    case 7:
      HideHint();
      box(tr("Tool Wire! Can't connect."), 0);
      break;
    case 1: {
      // Both codes are copied first, so nothing is read from result after a box of the handling
      // has run.
      const std::uint32_t require = result->require;
      const std::uint32_t code = result->result;
      HandleResult(result, equipment);
      // A box of the handling may have run while the equipment was lost and destroyed.
      if (!capture::isPresent(layer_, equipment)) return;
      if (require == kZeroOut) {
        // Runs whatever the result code, because a failed zero-out must also give up its pending
        // entry or the hint would stay.
        OnZeroOutDone(equipment);
      } else if (require == kConnect && code == 0 && familyOf(equipment) == tc::kTamberFamily) {
        OnHubConnected(equipment);
      }
      break;
    }
    default:
      break;
  }
}

// Reports failures by operation. The sensor and firmware queries take the hint down and open a
// box, while a failed stream start only writes a status line. Code 0 shows nothing here except
// through OnConnectResult.
void EquipmentIDelegateimpl::HandleResult(const tc::RequireResult* result,
                                          tlcore::EquipmentExt* equipment) {
  const std::uint32_t code = result->result;
  qDebug() << "resultcode:" << code;
  switch (result->require) {
    case kConnect:
      OnConnectResult(result, equipment);
      break;
    case kSensorList:
    case kSensorRecord:
    case kFirmwareVersion:
      if (code == kSensorsMissing || code == kTimeOut) {
        HideHint();
        box(tr("There is no sensor found,Check the Equipment and retry!"), 3);
      } else if (code == kHardwareError) {
        HideHint();
        box(tr("There is hardware error."), 3);
      }
      break;
    case kStartStream:
      if (code == kTimeOut) {
        status(tr("Connect Timeout! Please retry!"), 1);
      } else if (code != 0) {
        qDebug() << "legacy start calc result code: " << code;
        status(tr("Connect Error.Please retry!"), 1);
      }
      break;
    default:
      break;
  }
}

// Ends the search and then acts by family. Legacy suits start calculating, after a question if
// sensors were not found; Tamber only reports errors here, as its success is continued in
// OnHubConnected; Drivara asks about an incomplete suit.
void EquipmentIDelegateimpl::OnConnectResult(const tc::RequireResult* result,
                                             tlcore::EquipmentExt* equipment) {
  connecting_ = nullptr;
  // One hide per result: the hint is counted, and a second hide would take another connect's.
  HideHint();
  const std::uint32_t code = result->result;
  switch (familyOf(equipment)) {
    case tc::kLegacyFamily:
      if (code == 0) {
        if (auto* suit = helperOf<tc::LegacyHelper>(equipment, tc::kLegacyFamily)) {
          suit->StartCalculation();
        }
      } else if (code == kSensorsMissing) {
        if (box(tr("There are some sensors not found.Continue?"), 1) != QMessageBox::Yes) return;
        // The box may have outlived the equipment, so its presence is checked and the helper
        // fetched anew.
        if (!capture::isPresent(layer_, equipment)) return;
        if (auto* suit = helperOf<tc::LegacyHelper>(equipment, tc::kLegacyFamily)) {
          suit->StartCalculation();
        }
      } else if (code == kTimeOut) {
        status(tr("Connect Timeout! Please retry!"), 1);
      } else {
        status(tr("Connect Error.Please retry!"), 1);
      }
      break;
    case tc::kTamberFamily:
      if (code == kTimeOut) {
        status(tr("Connect Timeout! Please retry!"), 1);
      } else if (code == kSensorsMissing || code == kNoSensor) {
        box(tr("There is no sensor found,Check the Equipment and retry!"), 3);
      } else if (code != 0) {
        status(tr("Connect Error.Please retry!"), 1);
      }
      break;
    case tc::kDrivaraFamily: {
      if (code != 0) {
        status(tr("Connect Error.Please retry!"), 1);
        return;
      }
      auto* hub = helperOf<tc::DrivaraHelper>(equipment, tc::kDrivaraFamily);
      // With 17 or more sensors there is nothing to ask. A suit reporting 16 gets the question
      // below, and refusing it stops the transmission.
      if (hub == nullptr || hub->GetSensorIds().size() >= kFullSuitSensors) return;
      const int answer = box(tr("There are some sensors not found.Continue?"), 1);
      if (!capture::isPresent(layer_, equipment)) return;
      if (answer == QMessageBox::Yes) {
        OnDrivaraAccepted(equipment);
      } else if (auto* still = helperOf<tc::DrivaraHelper>(equipment, tc::kDrivaraFamily)) {
        still->StopTransmission();
      }
      break;
    }
    default:
      break;
  }
}

// Blocks until the dialog closes, by OK, by the user or by removal of the actor. The actor may be
// gone on return, so callers look it up again before using it.
void EquipmentIDelegateimpl::RunCandidateMap(tlcore::DeviceActor* actor) {
  VTTamberCandidateSensorMapDlg dialog(actor, nullptr, layer_.core, layer_.actorSolver,
                                       layer_.actors);
  if (tlsdk::IApplicationHost* application = host()) {
    application->execModal(dialog);
  } else {
    dialog.exec();
  }
}

// Only a candidate actor gets the map. Afterwards the current actor is set to null and then to
// this one, so the selection is made afresh even if the actor was already current.
void EquipmentIDelegateimpl::OnDrivaraAccepted(tlcore::EquipmentExt* equipment) {
  const QVector<tlcore::DeviceActor*> actors = equipment->GetDeviceActors();
  if (actors.isEmpty() || !actors.first()->IsCandidate()) return;
  tlcore::DeviceActor* actor = actors.first();
  RunCandidateMap(actor);
  if (!capture::isPresent(layer_, equipment) || !equipment->GetDeviceActors().contains(actor)) {
    return;
  }
  layer_.actors->SetCurrentActor(nullptr, true);
  layer_.actors->SetCurrentActor(actor, true);
}

// Completes a Tamber connect: first the map if the actor is still a candidate, then the
// combination mode. A known mode makes the actor current at once; mode 5 opens the hint, where the
// user reconnects or accepts the actor as it is.
void EquipmentIDelegateimpl::OnHubConnected(tlcore::EquipmentExt* equipment) {
  QVector<tlcore::DeviceActor*> actors = equipment->GetDeviceActors();
  if (actors.isEmpty()) return;
  tlcore::DeviceActor* actor = actors.first();
  if (actor->IsCandidate()) {
    RunCandidateMap(actor);
    if (!capture::isPresent(layer_, equipment)) return;
    // The list is read again because the first copy may hold actors removed while the map was
    // open.
    actors = equipment->GetDeviceActors();
    if (actors.isEmpty() || !actors.contains(actor)) return;
  }
  if (!capture::isPresent(layer_, equipment)) return;
  if (layer_.actorSolver->GetSensorCombinationMode(actor) != kUnknownMode) {
    MakeCurrent(actor);
    return;
  }
  tlsdk::IApplicationHost* application = host();
  ModeMatchHintDlg hint(application ? application->mainWindow() : nullptr);
  const int answer = hint.ExecForActor(actor);
  // The hint ran modally as well, so both the equipment and the actor must be confirmed before the
  // answer is acted on.
  if (!capture::isPresent(layer_, equipment) || !equipment->GetDeviceActors().contains(actor)) {
    return;
  }
  if (answer == 0) {
    ShowSearching();
    if (auto* hub = helperOf<tc::TamberHelper>(equipment, tc::kTamberFamily)) {
      // The host's gyro type is passed on, or 2 without a host.
      hub->Connect(static_cast<std::uint32_t>(application ? application->gyroType() : 2));
    }
  } else {
    MakeCurrent(actor);
  }
}

void EquipmentIDelegateimpl::MakeCurrent(tlcore::solver::Actor* actor) {
  // Clearing first turns setting an already current actor into a change from null to the actor.
  if (layer_.actors->GetCurrentActor() == actor) layer_.actors->SetCurrentActor(nullptr, true);
  layer_.actors->SetCurrentActor(actor, true);
}

// Zeroes the solver position of each actor of the equipment, also when no entry is pending.
void EquipmentIDelegateimpl::OnZeroOutDone(tlcore::EquipmentExt* equipment) {
  for (tlcore::DeviceActor* actor : equipment->GetDeviceActors()) {
    layer_.actorSolver->ZeroOutPosition(actor);
  }
  // Removes one entry per result, since an equipment is listed once for each request. With two
  // entries for one hub, the first result leaves one and the hint stays; the second empties the
  // list and hides it.
  const int at = pendingZeroOuts_.indexOf(equipment);
  if (at < 0) return;
  pendingZeroOuts_.remove(at);
  if (pendingZeroOuts_.isEmpty()) {
    if (tlsdk::IApplicationHost* application = host()) application->hideSearchingHint();
  }
}
