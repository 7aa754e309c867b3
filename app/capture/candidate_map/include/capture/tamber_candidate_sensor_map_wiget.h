// The candidate sensor map: the bones of an actor's device type on a body picture, each showing
// the sensor the automatic binding put there (a bone whose sensor is not one of the type's sensor
// ids stays hidden). The user drags sensors between markers; apply binds what the picture shows.
// GUI thread only; the solver calls take the solver's own lock.
//
//   TamberCandidateSensorMapWiget map(actor, dialog);
//   ...                  // the user drags
//   map.apply();         // bind or remove each shown bone, then detect the mode again
#pragma once

#include <QWidget>

class TamberCandidateSensorView;

namespace tlcore {
namespace solver {
class Actor;
class ActorSolver;
class ActorsManager;
class CoreSolver;
}  // namespace solver
}  // namespace tlcore

class TamberCandidateSensorMapWiget : public QWidget {
  Q_OBJECT

 public:
  // Builds the picture and fills it from the actor (none: every marker hidden), over the
  // process-wide solver objects, reached only once an actor needs them.
  TamberCandidateSensorMapWiget(tlcore::solver::Actor* actor, QWidget* parent);
  // The same over the given solver objects (not owned), which outlive the widget.
  TamberCandidateSensorMapWiget(tlcore::solver::Actor* actor, QWidget* parent,
                                tlcore::solver::CoreSolver* core,
                                tlcore::solver::ActorSolver* solver,
                                tlcore::solver::ActorsManager* actors);
  // Without an actor until setActor.
  explicit TamberCandidateSensorMapWiget(QWidget* parent = nullptr);

  // Keeps the actor (not owned) and fills the picture from it again.
  void setActor(tlcore::solver::Actor* actor);
  tlcore::solver::Actor* actor() const { return actor_; }
  TamberCandidateSensorView* view() const { return view_; }

  // When the actor is still listed: binds each shown marker's sensor to its bone, or removes the
  // bone's sensor when the marker holds none (hidden markers are left alone), then sets the
  // combination mode the hub family's bones now form.
  void apply();
  // The same as apply, under the name the import tool uses.
  void applyMapping() { apply(); }

 private:
  void fill();
  bool actorIsListed() const;
  tlcore::solver::CoreSolver* core() const;
  tlcore::solver::ActorSolver* solver() const;
  tlcore::solver::ActorsManager* actors() const;

  tlcore::solver::Actor* actor_;
  TamberCandidateSensorView* view_;
  // The solver objects given, or null for the process-wide ones.
  tlcore::solver::CoreSolver* core_;
  tlcore::solver::ActorSolver* solver_;
  tlcore::solver::ActorsManager* actors_;
};
