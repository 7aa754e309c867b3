/*
 * Shows an actor's current sensor bindings on a body picture and writes the edited picture back.
 * fill resets the markers and reads the solver, drops then change only the markers, and apply
 * sends each visible marker to the solver before it works out the combination mode. Marker ids are
 * bone + 1 in both directions. Visibility is the shared state that decides what apply may touch.
 */
#include "capture/tamber_candidate_sensor_map_wiget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "capture/tamber_candidate_sensor_view.h"
#include "modelview/bone_node.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/join_sensor_map.h"

namespace ts = tlcore::solver;

TamberCandidateSensorMapWiget::TamberCandidateSensorMapWiget(ts::Actor* actor, QWidget* parent)
    : TamberCandidateSensorMapWiget(actor, parent, nullptr, nullptr, nullptr) {}

TamberCandidateSensorMapWiget::TamberCandidateSensorMapWiget(ts::Actor* actor, QWidget* parent,
                                                             ts::CoreSolver* core,
                                                             ts::ActorSolver* solver,
                                                             ts::ActorsManager* actors)
    : QWidget(parent),
      actor_(actor),
      view_(new TamberCandidateSensorView(this)),
      core_(core),
      solver_(solver),
      actors_(actors) {
  auto* column = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  column->addLayout(row);
  row->addWidget(view_);
  view_->loadModelTemplate(
      QStringLiteral("://resource/modeltemplate/VerticalLegacyMultiModel.xml"));
  auto* explanation =
      new QLabel(tr("<h2>Some candidate sensors are detected, please check if they mapped "
                    "correct, if not, you can drag them into right position.</h2>"),
                 this);
  explanation->setWordWrap(true);
  row->addWidget(explanation);
  fill();
}

TamberCandidateSensorMapWiget::TamberCandidateSensorMapWiget(QWidget* parent)
    : TamberCandidateSensorMapWiget(nullptr, parent) {}

void TamberCandidateSensorMapWiget::setActor(ts::Actor* actor) {
  actor_ = actor;
  fill();
}

void TamberCandidateSensorMapWiget::fill() {
  for (BoneNode* node : view_->boneNodes()) {
    // Every marker is cleared first, so nothing of a previous actor stays visible for apply to
    // write to the new one.
    node->setVisible(false);
    node->setSensorId(0);
  }
  if (!actor_) return;
  const int type = actor_->GetDeviceType();
  const ts::CoreSolver::SensorIds typeIds = ts::CoreSolver::GetDefaultSensorIdList(type);
  for (int bone : core()->GetDefaultBoneList(type)) {
    // Bone 0 is shown by marker 1, bone 5 by marker 6; a bone the picture has no marker for is
    // skipped.
    BoneNode* node = view_->boneNode(bone + 1);
    if (!node) continue;
    // Three outcomes: 0 shows an empty marker, an id among typeIds shows a filled one, and any
    // other id leaves the marker hidden, so apply neither rebinds nor removes that sensor.
    const int sensor = solver()->GetSensorId(bone, actor_);
    if (sensor == 0) {
      node->setVisible(true);
      node->setRatio(0);
    } else if (std::find(typeIds.begin(), typeIds.end(), sensor) != typeIds.end()) {
      node->setVisible(true);
      node->setSensorId(sensor);
      node->setLevel(3);
    }
  }
}

ts::CoreSolver* TamberCandidateSensorMapWiget::core() const {
  return core_ ? core_ : ts::CoreSolver::GetInstance();
}

ts::ActorSolver* TamberCandidateSensorMapWiget::solver() const {
  return solver_ ? solver_ : ts::ActorSolver::GetInstance();
}

ts::ActorsManager* TamberCandidateSensorMapWiget::actors() const {
  return actors_ ? actors_ : ts::ActorsManager::GetInstance();
}

bool TamberCandidateSensorMapWiget::actorIsListed() const {
  for (int i = 0; i < actors()->GetActorCount(); ++i) {
    // Only pointer values are compared, so actor_ is not dereferenced before it is known to be
    // listed.
    if (actors()->GetActor(i) == actor_) return true;
  }
  return false;
}

void TamberCandidateSensorMapWiget::apply() {
  if (!actor_ || !actorIsListed()) return;
  for (BoneNode* node : view_->boneNodes()) {
    if (!node->isVisible()) continue;
    const int bone = node->id() - 1;
    if (node->sensorId() < 1) {
      solver()->RemoveSensor(bone, actor_);
    } else {
      solver()->BindSensor(bone, static_cast<std::uint8_t>(node->sensorId() & 0xFF), actor_);
    }
  }

  // The hub family's bones, read from a copy when the map holds only its other direction: the
  // core solver's map stays as it is.
  const ts::JoinSensorMap* hubMap = core()->GetJoinSensorMap(1);
  // Without a hub map the bindings made above stand, and the mode is left unchanged.
  if (!hubMap) return;
  // Declared outside the if because table may point to it until the loop below ends.
  ts::JoinSensorMap derived;
  const ts::JoinSensorMap* table = hubMap;
  if (hubMap->GetBoneToSensor().empty()) {
    derived = *hubMap;
    derived.UpdateBoneToSensor();
    table = &derived;
  }
  ts::CoreSolver::Bones carrying;
  for (const auto& entry : table->GetBoneToSensor()) {
    // Asks the solver, not the markers, so the bindings just made count, as do sensors on bones
    // whose markers are hidden.
    if (solver()->GetSensorId(entry.first, actor_) != 0) carrying.push_back(entry.first);
  }
  solver()->SetSensorCombinationMode(ts::CoreSolver::DetectSensorCombinationMode(carrying), actor_);
}
