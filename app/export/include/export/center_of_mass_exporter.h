// "Center of mass (*.txt)": for each target actor a text file with one line per centre-of-mass
// report of that actor while the range replays: "x y z", each number as QString::arg(double)
// writes it (six significant digits, C locale), the line ended by a line feed alone.
//
// Threads: Start and Stop run on the GUI thread (Stop through the base's Finish and Cancel); the
// reports arrive on the replay thread, under the output pipe's lock of centre-of-mass listeners.
// The files are opened before the listener is enabled and closed after it is paused, which the
// pipe's lock orders with every report, so the files need no lock of their own.
#pragma once

#include <QFile>

#include <map>
#include <memory>

#include "tlcore/solver/base_exporter.h"
#include "tlcore/solver/output_pipe.h"

class CenterOfMassExporter : public tlcore::solver::BaseExporter {
 public:
  // The reports come through `pipe`; the other objects as for BaseExporter.
  CenterOfMassExporter(tlcore::solver::CoreSolver* core, tlcore::solver::PlayController* controller,
                       tlcore::solver::internal::RawPlayController* rawPlayer,
                       tlcore::solver::OutputPipe* pipe);
  ~CenterOfMassExporter() override;

  // Opens a file per target (created or truncated), then listens to the reports.
  void Start() override;
  // Stops listening, then closes the files.
  void Stop() override;
  void Abort() override { Stop(); }

  // One report: a line into the file of the actor with that avatar index; dropped for an actor
  // that is no target.
  void OnCenterOfMass(int avatar, const float* position);

 private:
  tlcore::solver::OutputPipe* pipe_;
  // Made at Start, so that it belongs to the pipe as it is then; destroyed at Stop.
  tlcore::solver::OutputPipe::Listener* listener = nullptr;
  // The open file of each target actor, by avatar index.
  std::map<int, std::unique_ptr<QFile>> files;
};
