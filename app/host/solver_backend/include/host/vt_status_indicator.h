// What the user sees while a recording is opened, pre-calculated or recalculated: it hears the
// play controller and the actor solver and answers with the status bar's texts and progress, a
// warning when a file cannot be opened, and the main window's title naming the open file. It only
// listens; its output goes through the GUI manager and the main window, which exist by the time
// the first event comes. Registered with both from construction to destruction; GUI thread only.
#pragma once

#include <QObject>

#include <string>

#include "tlcore/solver/actor_solver.h"
#include "tlcore/solver/play_controller.h"

class VTStatusIndicator : public QObject,
                          public tlcore::solver::PlayController::IDelegate,
                          public tlcore::solver::ActorSolver::ISolvingFactorsListener {
  Q_OBJECT

 public:
  explicit VTStatusIndicator(QObject* parent = nullptr);
  ~VTStatusIndicator() override;

  // The loading ratio the progress bar shows last (0 at construction and with each new file).
  float lastRatio() const { return lastRatio_; }

  void OnFileOpenFailed(const std::string& path, int kind,
                        tlcore::solver::PlayController* controller) override;
  void OnRawFileOpened(const std::string& path, int kind,
                       tlcore::solver::PlayController* controller) override;
  // The bar moves only when the ratio has grown by 0.01 since it last moved (about a hundred
  // times a file); each time the window repaints, while input and the channels wait.
  void OnFileLoadingProgress(float ratio) override;
  void OnRawFilePreCalculated(const std::string& path, int kind,
                              tlcore::solver::PlayController* controller) override;
  void OnFileOpened(const std::string& path, int kind,
                    tlcore::solver::PlayController* controller) override;
  void OnFileClosed(int reason, tlcore::solver::PlayController* controller) override;

  void OnFramesRecalculating(int start, int end, tlcore::solver::Actor* actor) override;
  void OnFramesRecalculated(int start, int end, tlcore::solver::Actor* actor) override;

 private:
  float lastRatio_ = 0.0f;
};
