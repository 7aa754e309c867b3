/*
 * Gives actors their names and sensor figures, asking the actor solver for the figures and telling
 * the owning list about renames. Initialization names an unnamed file actor through SetName, so
 * the owner hears of that name too. The file-actor subclass first looks for finger sensors, then
 * runs the base step.
 */
#include "tlcore/solver/actor.h"

#include <cstdio>

#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/play_controller.h"

namespace tlcore {
namespace solver {
namespace {
constexpr int kReceivingRates = 255;
}  // namespace

Actor::Actor(std::uint32_t kind) : kind_(kind) {}

Actor::~Actor() = default;

void Actor::SetName(const std::string& name) {
  BaseActor::SetName(name);
  if (ActorsManagerBase* list = GetOwner()) list->OnActorRenamed(this);
}

int Actor::GetDeviceType() { return 1; }

void Actor::Reset() {}

// The caller's array must hold 255 floats; without a solver all of them become zero. At speed 2, a
// rate of 100 is reported as 50.
void Actor::GetSensorReceivingStatus(float* rates) {
  if (actorSolver_ == nullptr) {
    for (int i = 0; i < kReceivingRates; ++i) rates[i] = 0.0f;
    return;
  }
  actorSolver_->GetSensorReceivingStatus(rates, this);
  // A recording plays its packets at its speed; the rates are per unit of speed. A speed that is
  // not positive divides nothing.
  const float speed = actorSolver_->GetPlayController()->GetSpeed();
  if (!(speed > 0.0f)) return;
  for (int i = 0; i < kReceivingRates; ++i) rates[i] /= speed;
}

void Actor::Initialize() {
  if (kind_ != kFileActor) return;
  const std::string name = GetName();
  if (!name.empty() && name != " ") return;
  // Sixteen bytes fit even the longest int: four letters, eleven characters and the terminator.
  // Index 3 gives "Char03".
  char generated[16];
  std::snprintf(generated, sizeof generated, "Char%02d", GetAvatarIndex());
  SetName(generated);
}

VTLocalFileActor::VTLocalFileActor() : Actor(kFileActor) {}

VTLocalFileActor::~VTLocalFileActor() = default;

void VTLocalFileActor::Initialize() {
  hasFingerSensors_ = false;
  if (ActorSolver* solver = GetActorSolver()) {
    for (int bone : CoreSolver::GetFingerBones()) {
      if (solver->GetSensorId(bone, this) != 0) {
        hasFingerSensors_ = true;
        break;
      }
    }
  }
  Actor::Initialize();
}

}  // namespace solver
}  // namespace tlcore
