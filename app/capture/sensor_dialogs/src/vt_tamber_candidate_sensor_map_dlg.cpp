/*
 * Puts the candidate sensor map above a right-aligned OK button and watches the actors manager for
 * the removal of its actor. The short constructor hands the process-wide objects to the long one,
 * which does all the building. Registration as a delegate lasts exactly as long as the dialog.
 */
#include "capture/vt_tamber_candidate_sensor_map_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "capture/tamber_candidate_sensor_map_wiget.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/device_actor.h"

VTTamberCandidateSensorMapDlg::VTTamberCandidateSensorMapDlg(tlcore::DeviceActor* actor,
                                                             QWidget* parent)
    : VTTamberCandidateSensorMapDlg(actor, parent, tlcore::solver::CoreSolver::GetInstance(),
                                    tlcore::solver::ActorSolver::GetInstance(),
                                    tlcore::solver::ActorsManager::GetInstance()) {}

VTTamberCandidateSensorMapDlg::VTTamberCandidateSensorMapDlg(tlcore::DeviceActor* actor,
                                                             QWidget* parent,
                                                             tlcore::solver::CoreSolver* core,
                                                             tlcore::solver::ActorSolver* solver,
                                                             tlcore::solver::ActorsManager* actors)
    : QDialog(parent), actor_(actor), actors_(actors) {
  // Used without a null check here and in the destructor, so the manager passed in must exist.
  actors_->AddDelegate(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  auto* column = new QVBoxLayout(this);
  sensorMap_ = new TamberCandidateSensorMapWiget(actor, this, core, solver, actors);
  column->addWidget(sensorMap_);
  auto* row = new QHBoxLayout;
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  okButton_ = new QPushButton(tr("   OK   "), this);
  row->addWidget(okButton_);
  column->addLayout(row);
  // The picture is applied before closing, because close() ends the modal run and returns control
  // to the code that opened the dialog.
  connect(okButton_, &QPushButton::clicked, this, [this] {
    sensorMap_->apply();
    close();
  });
  setMinimumHeight(500);
  setMinimumWidth(700);
}

VTTamberCandidateSensorMapDlg::~VTTamberCandidateSensorMapDlg() { actors_->RemoveDelegate(this); }

void VTTamberCandidateSensorMapDlg::OnActorRemoving(tlcore::solver::Actor* actor,
                                                    tlcore::solver::ActorsManager*) {
  // Only the pointers are compared; closing here ends a modal run that would otherwise go on with
  // a removed actor.
  if (actor == actor_) close();
}
