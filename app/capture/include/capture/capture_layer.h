// The solver and device objects the capture form and its equipment listener work with: the
// process-wide ones in the program, a test's own elsewhere. GUI thread only.
#pragma once

#include <QVector>

#include <functional>
#include <string>

#include "tlcore/solver/equipments_manager_ext.h"

namespace tlcore {
class EquipmentExt;
namespace solver {
class ActorSolver;
class ActorsManager;
class CoreSolver;
}  // namespace solver
}  // namespace tlcore

namespace capture {

struct CaptureLayer {
  tlcore::solver::CoreSolver* core = nullptr;
  tlcore::solver::ActorSolver* actorSolver = nullptr;
  tlcore::solver::ActorsManager* actors = nullptr;
  // The bridge's equipments, in the equipments manager's order (EquipmentsManagerExt::
  // GetEquipments, null entries dropped).
  std::function<QVector<tlcore::EquipmentExt*>()> equipments;
  // Makes the listener the bridge's listener of arriving and lost equipments.
  std::function<void(tlcore::EquipmentsManagerExt::IEquipmentsDelegate*)> setEquipmentsDelegate;
  // The library's raw export of every incoming device packet: starts it and returns the file name
  // the library writes (local 8-bit; empty when nothing was opened), and stops it, after which
  // the file is closed.
  std::function<std::string()> startExport;
  std::function<void()> stopExport;

  // The process-wide solver singletons, the bridge and the equipments manager's export.
  static CaptureLayer processWide();
};

// Whether the extension is still one of the layer's equipments (a modal dialog may have run
// while it was lost and destroyed).
bool isPresent(const CaptureLayer& layer, const tlcore::EquipmentExt* equipment);

}  // namespace capture
