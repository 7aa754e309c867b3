// RawFileOperator turns one SD-card recording into a raw file: one actor with the recording's
// sensors, body size, data rate and combination mode; the recorded A, S and T poses calibrate it;
// then the library's raw export records the capture pushed through the solver, and the finished
// file is moved into the save folder as "<name>.raw".
//
// Threads: the operator is a QThread that lives in its own thread; onStartImportFile runs there,
// reached by a queued signal, and reports through queued signals (sig_SetBarValue,
// sig_captureProgress, sig_importWarning, sig_Importend). bindFromSensorIds and addActor are
// called from the GUI thread before an import starts; stateLock_ guards what both threads read
// (the bound sensors and the candidates flag). The calibration callback runs on the pushing
// thread (this one) and sets poseDone_. requestStop may be called from any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "cardwright/joins_group_tag.h"
#include "tlcore/solver/actor.h"
#include "tlcore/solver/actor_solver.h"

class BodyDimension;
class SDReader;

namespace tlcore {
namespace solver {
class ActorsManager;
}  // namespace solver
}  // namespace tlcore

// The tool's actor: a device actor of the hub family.
class ActorInfo : public tlcore::solver::Actor {
 public:
  ActorInfo() : Actor(kDeviceActor) {}
  int GetDeviceType() override { return 1; }
};

class RawFileOperator : public QThread, public tlcore::solver::ActorSolver::ICalibrationDelegate {
  Q_OBJECT

 public:
  // Device frames pushed in one piece of the capture, so that the progress moves within it.
  static constexpr int kCapturePiece = 37 * 17 * 64;

  // The process's operator over the process's reader, actor solver and actors manager.
  static RawFileOperator* instance();

  // Registers itself as a calibration delegate; moves itself to its own thread (not started).
  RawFileOperator(SDReader* reader, tlcore::solver::ActorSolver* solver,
                  tlcore::solver::ActorsManager* actors);
  // Stops the import under way, ends the thread and waits for it.
  ~RawFileOperator() override;

  // The one path of the target, for the overwrite check and the move: folder/name.raw.
  static QString targetPath(const QString& folder, const QString& name);

  // GUI thread, before an import: a new actor, which becomes current.
  void addActor();
  // GUI thread: binds the recording's sensors by the hub family's join map, placing unknown ids
  // on free bones; the candidates flag tells whether that placement was a guess.
  void bindFromSensorIds(const QByteArray& sensorIds);
  int candidatesFlag() const;
  QList<int> boundBones() const;
  QByteArray boundSensors() const;

  // Any thread: the import under way stops at its next piece; the target is left untouched.
  void requestStop() { stopRequested_ = true; }

  void OnCalibrationProgress(tlcore::solver::Actor* actor, double progress) override;

 public slots:
  void onStartImportFile(const QString& strDir, const QString& fileName, const QString& newFileName,
                         BodyDimension* bodySize, tlcore::solver::EJoinsGroupTag tag);

 signals:
  // One more of the seven steps of an import done.
  void sig_SetBarValue(int value);
  // Within the capture step: bytes pushed of the capture's total.
  void sig_captureProgress(qint64 pushed, qint64 total);
  // The import did not write its file, and why.
  void sig_importWarning(QString text);
  void sig_Importend();

 private:
  // Runs one pose; true when it did not apply or its calibration completed.
  bool runPose(int pose, const QByteArray& data, tlcore::solver::Actor* actor);
  QString importOne(const QString& strDir, const QString& fileName, const QString& newFileName,
                    BodyDimension* bodySize, tlcore::solver::EJoinsGroupTag tag);

  SDReader* reader_;
  tlcore::solver::ActorSolver* solver_;
  tlcore::solver::ActorsManager* actors_;

  mutable std::mutex stateLock_;  // guards candidates_, boundSensors_, boundBones_
  int candidates_ = 0;
  QByteArray boundSensors_;
  QList<int> boundBones_;

  std::atomic<bool> poseDone_{false};
  std::atomic<bool> stopRequested_{false};
};
