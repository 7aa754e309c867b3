// The capture form's listener on the equipment bridge: it announces found and lost equipment on
// the status bar, finishes each family's connect (a legacy suit's data stream, the question about
// missing sensors, a hub's sensor assignment and mode hint, a Drivara hub's sensor count), ends a
// hub's zero-out and takes down the searching hint that a connect or zero-out put up. Result
// types 0 (product id), 1 (plain) and 7 (single-wire chain) are heard; the rest is ignored.
//
// Product ids and serial numbers come from the device and are shown as plain text. After every
// modal box or dialog it runs, it checks that the equipment is still one of the bridge's before
// going on: the equipment may have been lost and destroyed meanwhile.
//
// Threads: the GUI thread only; the bridge calls it there. Made by the capture form and kept to
// the end of the process.
#pragma once

#include <QCoreApplication>
#include <QVector>

#include "capture/capture_layer.h"
#include "tlcore/solver/equipment_ext.h"
#include "tlcore/solver/equipments_manager_ext.h"
#include "tlsdk/capture_form.h"

namespace tlcore {
class DeviceActor;
namespace solver {
class Actor;
}
}  // namespace tlcore

class EquipmentIDelegateimpl : public tlcore::EquipmentsManagerExt::IEquipmentsDelegate,
                               public tlcore::EquipmentExt::IDelegate,
                               public tlsdk::IEquipmentDelegate {
  Q_DECLARE_TR_FUNCTIONS(EquipmentIDelegateimpl)

 public:
  explicit EquipmentIDelegateimpl(capture::CaptureLayer layer);

  void OnNewEquipment(tlcore::EquipmentExt* equipment) override;
  void OnEquipmentLost(tlcore::EquipmentExt* equipment) override;
  void OnRequireResult(const tlcore::comm::RequireResult* result,
                       tlcore::EquipmentExt* equipment) override;

  void SetConnectingEquipment(tlcore::comm::Equipment* equipment) override;
  tlcore::comm::Equipment* connectingEquipment() const { return connecting_; }
  // "Searching" over the main window, the window disabled, the searching wheel.
  void ShowSearching() override;

  // The hubs sent a zero-out that have not reported back, one entry per zeroed actor.
  QVector<tlcore::EquipmentExt*>& pendingZeroOuts() { return pendingZeroOuts_; }

 private:
  void HandleResult(const tlcore::comm::RequireResult* result, tlcore::EquipmentExt* equipment);
  void OnConnectResult(const tlcore::comm::RequireResult* result, tlcore::EquipmentExt* equipment);
  void OnDrivaraAccepted(tlcore::EquipmentExt* equipment);
  void OnHubConnected(tlcore::EquipmentExt* equipment);
  void OnZeroOutDone(tlcore::EquipmentExt* equipment);
  void MakeCurrent(tlcore::solver::Actor* actor);
  // Runs the candidate sensor map dialog for the actor, modally.
  void RunCandidateMap(tlcore::DeviceActor* actor);
  void HideHint();

  capture::CaptureLayer layer_;
  QVector<tlcore::EquipmentExt*> pendingZeroOuts_;
  tlcore::comm::Equipment* connecting_ = nullptr;
};
