// The two sensor-map windows over the library's test double, each with a connected hub and the
// module kit over a stand-in host whose modal runner the test drives.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "candidate_actor.h"
#include "capture/mode_match_hint_dlg.h"
#include "capture/tamber_candidate_sensor_map_wiget.h"
#include "capture/tamber_candidate_sensor_view.h"
#include "capture/vt_tamber_candidate_sensor_map_dlg.h"
#include "cklib_double.h"
#include "hub_rig.h"
#include "modelview/bone_node.h"
#include "standin_frame.h"
#include "tlbase/process_statics.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

namespace sensormaptest {

inline std::vector<std::uint8_t> candidateHubSensors() {
  std::vector<std::uint8_t> ids;
  for (const auto& entry : automaticBinding()) ids.push_back(entry.second);
  return ids;
}

// A hub's actor with the binding of candidate_actor.h, and its candidate dialog, not yet run.
class CandidateDialogRig {
 public:
  CandidateDialogRig() : hub(candidateHubSensors(), hubJoinMap()) {
    tlbase::registerCompiledResources();
    hub.layer.actorSolver.ClearSensorBinding(hub.actor);
    bindAutomatically(hub.layer.actorSolver, hub.actor);
    dialog = std::make_unique<VTTamberCandidateSensorMapDlg>(
        hub.actor, nullptr, &hub.layer.core, &hub.layer.actorSolver, &hub.layer.actors);
    ckdouble::ClearCalls();
  }

  // Runs the dialog through the module kit's modal runner with driver playing the user.
  int run(std::function<int(QDialog&)> driver) {
    frame.drive(std::move(driver));
    return tlsdk::TLApplication::instance()->uiManager()->execModal(*dialog);
  }
  TamberCandidateSensorView& view() { return *dialog->sensorMap()->view(); }

  ckdouble::FreshDouble fresh;
  StandInFrame frame;
  HubRig hub;
  std::unique_ptr<VTTamberCandidateSensorMapDlg> dialog;
};

// A hub whose three sensors (21, 22, 23) the bridge binds to the hips (0), Spine2 (18) and the
// right upper arm (8).
inline tlcore::solver::JoinSensorMap hipsSpineArmMap() {
  tlcore::solver::JoinSensorMap map;
  map.GetSensorToBone() = {{21, 0}, {22, 18}, {23, 8}};
  return map;
}
// The markers those bones have on the hint's figures: the arm figure has only the right arm, the
// upper body and the full body have all three.
inline std::vector<int> hipsSpineArmMarkers() { return {9, 201, 209, 219, 401, 409, 419}; }

class ModeHintRig {
 public:
  ModeHintRig() { tlbase::registerCompiledResources(); }

  static std::vector<int> visibleMarkers(ModeMatchHintDlg& dialog) {
    std::vector<int> ids;
    for (BoneNode* node : dialog.modelView()->boneNodes()) {
      if (node->isVisible()) ids.push_back(node->id());
    }
    return ids;
  }

  ckdouble::FreshDouble fresh;
  StandInFrame frame;
  HubRig hub{{21, 22, 23}, hipsSpineArmMap()};
};

}  // namespace sensormaptest
