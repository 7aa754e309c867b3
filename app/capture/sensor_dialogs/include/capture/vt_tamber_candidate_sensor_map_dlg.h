// The window that follows a connect whose automatic binding left sensors without a bone: the
// candidate sensor map of the actor with an OK button. OK applies the picture to the actor and
// closes; closing otherwise applies nothing; the removal of the actor closes it. The equipment
// delegate runs it modally through the UI manager (tlsdk::TLUIManager::execModal) and destroys
// it. GUI thread only.
#pragma once

#include <QDialog>

#include "tlcore/solver/actors_manager.h"

class QPushButton;
class TamberCandidateSensorMapWiget;

namespace tlcore {
class DeviceActor;
namespace solver {
class ActorSolver;
class CoreSolver;
}  // namespace solver
}  // namespace tlcore

class VTTamberCandidateSensorMapDlg : public QDialog,
                                      public tlcore::solver::ActorsManager::IDelegate {
  Q_OBJECT

 public:
  // Listens to the process-wide actors manager until it is destroyed; the map works with the
  // process-wide solver objects.
  VTTamberCandidateSensorMapDlg(tlcore::DeviceActor* actor, QWidget* parent);
  // The same over the given solver objects (not owned), which outlive the dialog.
  VTTamberCandidateSensorMapDlg(tlcore::DeviceActor* actor, QWidget* parent,
                                tlcore::solver::CoreSolver* core,
                                tlcore::solver::ActorSolver* solver,
                                tlcore::solver::ActorsManager* actors);
  ~VTTamberCandidateSensorMapDlg() override;

  // Closes the dialog when the actor removed is its own.
  void OnActorRemoving(tlcore::solver::Actor* actor, tlcore::solver::ActorsManager*) override;

  TamberCandidateSensorMapWiget* sensorMap() const { return sensorMap_; }
  QPushButton* okButton() const { return okButton_; }

 private:
  tlcore::DeviceActor* actor_;  // not owned
  tlcore::solver::ActorsManager* actors_;
  TamberCandidateSensorMapWiget* sensorMap_;
  QPushButton* okButton_;
};
