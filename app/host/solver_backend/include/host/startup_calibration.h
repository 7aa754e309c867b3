// The development switch beside TELLUR_KINODE_CONNECT_FIRST: TELLUR_KINODE_CALIBRATE_FIRST names
// calibration poses and when each starts, in seconds after the hub was asked to connect (which is
// when a simulated hub starts its postures), as "T@3.0,A@11.0,S@19.1" (T pose, A pose, S pose, H
// head bend). The first device actor that appears is then calibrated so, through the library calls
// the calibration dialogs make (the calibration steps reset, then each pose's calibration), while
// the suit simulator holds those postures: `make run` takes the times from the simulator. A pose
// whose time comes before the actor (a hub's actor comes once the hub's sensors are collected,
// some two seconds after the connect) starts when the actor comes. Each completed pose is reported
// on standard error. A real suit is calibrated by its wearer, in the postures, before capturing.
//
// Threads: everything on the GUI thread, except the calibration progress, which the library
// reports on its solving thread; it is handed to the GUI thread through a queued call.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <vector>

#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/actors_manager.h"

class StartupCalibration : public tlcore::solver::ActorsManager::IDelegate,
                           public tlcore::solver::ActorSolver::ICalibrationDelegate {
 public:
  struct Step {
    int pose = 0;     // 0 T pose, 1 A pose, 2 S pose, 3 head bend
    int startMs = 0;  // after the actor appeared
  };

  // The steps the variable asks for; empty when it is unset or not such a list.
  static std::vector<Step> Requested();
  // The steps of a text such as "T@1.0,A@4.0"; empty when any item is not a pose letter, "@" and
  // a number of seconds from 0 to 600.
  static std::vector<Step> Parse(const QByteArray& text);

  // Listens to both until destroyed; both outlive this object.
  StartupCalibration(std::vector<Step> steps, tlcore::solver::ActorsManager* actors,
                     tlcore::solver::ActorSolver* solver);
  ~StartupCalibration() override;
  StartupCalibration(const StartupCalibration&) = delete;
  StartupCalibration& operator=(const StartupCalibration&) = delete;

  // The hub is asked to connect now: the times count from here. Without this call they count
  // from the actor's coming.
  void ConnectSent();
  // The poses completed so far (GUI thread).
  int CompletedPoses() const { return completed_; }

  void OnActorAdded(tlcore::solver::Actor* actor, tlcore::solver::ActorsManager*) override;
  void OnActorRemoving(tlcore::solver::Actor* actor, tlcore::solver::ActorsManager*) override;
  void OnAllActorsRemoving(tlcore::solver::ActorsManager*) override;
  // Solving thread.
  void OnCalibrationProgress(tlcore::solver::Actor* actor, double progress) override;

 private:
  void Start(std::size_t step);
  void Completed(int pose);

  std::vector<Step> steps_;
  tlcore::solver::ActorsManager* actors_;
  tlcore::solver::ActorSolver* solver_;
  QObject context_;                         // owns the timers; the queued calls' receiver
  QElapsedTimer sinceConnect_;              // invalid until ConnectSent
  tlcore::solver::Actor* actor_ = nullptr;  // the actor being calibrated; GUI thread
  std::atomic<tlcore::solver::Actor*> watched_{nullptr};  // the same, for the solving thread
  std::atomic<int> pose_{-1};                             // the pose collecting now, -1 when none
  bool begun_ = false;
  int completed_ = 0;
};
