// The application's actors: one performer whose motion the library solves, either from live
// equipment (a device actor) or from an opened recording (a file actor). Actors are made and
// destroyed by the actors manager, on the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager_base.h"

namespace tlcore {
namespace solver {

class ActorsManager;

// An actor is solved through its actor solver; the two name each other in their operations and
// form one floor of this layer, below the actors manager that makes and lists the actors.
class Actor : public BaseActor {
 public:
  enum Kind : std::uint32_t { kDeviceActor = 0, kFileActor = 1 };
  // Bone index -> sensor id of the sensors this layer bound to the actor's bones.
  using SensorBinding = std::map<std::int32_t, std::uint8_t>;

  explicit Actor(std::uint32_t kind = kDeviceActor);
  ~Actor() override;

  // Names the library's avatar, then tells the list that holds the actor.
  void SetName(const std::string& name) override;
  // The device family the actor stands for.
  virtual int GetDeviceType();
  // Called for every actor when the running mode leaves live work.
  virtual void Reset();
  // The library's receiving rate of each of 255 bones, per unit of play speed.
  virtual void GetSensorReceivingStatus(float* rates);
  // Called once the actor is listed and has its id: a file actor without a library name is named
  // after its avatar index.
  virtual void Initialize();

  std::uint32_t GetKind() const { return kind_; }
  ActorSolver* GetActorSolver() const { return actorSolver_; }
  void SetActorSolver(ActorSolver* solver) { actorSolver_ = solver; }
  // The name of the body-dimension set; "Male170" at first.
  const std::string& GetBodyModel() const { return bodyModel_; }
  void SetBodyModel(const std::string& model) { bodyModel_ = model; }
  bool IsSelected() const { return selected_; }
  // 0 until the manager gives the actor its random id.
  std::uint32_t GetId() const { return id_.load(); }
  // The actor's own step constraint; below 0 when it has none.
  float GetStepConstraint() const { return stepConstraint_; }
  void SetStepConstraint(float value) { stepConstraint_ = value; }
  // The prop bones (160 to 164) the actor uses; empty at first.
  std::vector<int>& PropBones() { return propBones_; }
  const std::vector<int>& PropBones() const { return propBones_; }
  SensorBinding& GetSensorBinding() { return sensorBinding_; }
  const SensorBinding& GetSensorBinding() const { return sensorBinding_; }

 private:
  friend class ActorsManager;
  friend class ActorSolver;

  ActorSolver* actorSolver_ = nullptr;
  std::uint32_t kind_;
  std::string bodyModel_ = "Male170";
  bool selected_ = false;
  // Written on the GUI thread while the actor is listed, read by the solving threads.
  std::atomic<std::uint32_t> id_{0};
  float stepConstraint_ = -1.0f;
  std::vector<int> propBones_;
  SensorBinding sensorBinding_;
  // The settings the library cannot report; made by the actor solver on first use.
  std::unique_ptr<ActorSolver::SolvingFactors> solvingFactors_;
};

// An actor of an opened recording.
class VTLocalFileActor : public Actor {
 public:
  VTLocalFileActor();
  ~VTLocalFileActor() override;

  // The device type of the recording; -1 until known.
  int GetDeviceType() override { return deviceType_; }
  void SetDeviceType(int type) { deviceType_ = type; }
  bool HasFingerSensors() const { return hasFingerSensors_; }
  // Notes whether a finger bone carries a sensor, then as Actor::Initialize.
  void Initialize() override;

 private:
  bool hasFingerSensors_ = false;
  int deviceType_ = -1;
};

}  // namespace solver
}  // namespace tlcore
