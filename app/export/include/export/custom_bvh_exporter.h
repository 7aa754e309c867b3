// "Processed BVH(*.bvh)": one BVH file per target actor, written by the application from the BVH
// data frames the library broadcasts while the range replays, with the frame time of the
// recording's frequency and optional T-pose frames (see ProcessedBvhWriter).
//
// The chosen rotation order and displacement, and no reference values, are put into the output
// settings while the export runs: from Start until the finish or the cancel, which give the
// settings back exactly as they were (with-reference flag included).
//
// Threads: the setters, Start, Stop and Abort run on the GUI thread (Stop and Abort through the
// base's Finish and Cancel); the progress on the replay thread, where its final report finishes
// the files before the delegate hears 1.0. mutex_ guards the run (manager_) and the final report
// between the replay thread and a cancel; it is not held while the delegate is told.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "tlcore/solver/base_exporter.h"
#include "tlcore/solver/output_pipe.h"

class HPBVHManager;

namespace tlcore {
namespace solver {
class ActorSolver;
class OutputSettings;
}  // namespace solver
}  // namespace tlcore

class CustomBvhExporter : public tlcore::solver::BaseExporter {
 public:
  // The files are written from the frames of `pipe` and the header texts of `solver`, in the
  // format that `settings` hold; the other objects as for BaseExporter.
  CustomBvhExporter(tlcore::solver::CoreSolver* core, tlcore::solver::PlayController* controller,
                    tlcore::solver::internal::RawPlayController* rawPlayer,
                    tlcore::solver::OutputSettings* settings, tlcore::solver::ActorSolver* solver,
                    tlcore::solver::OutputPipe* pipe);
  ~CustomBvhExporter() override;

  // The format of the next exports (rotation order 0 to 5). Without it they keep the output
  // settings' format.
  void SetBvhFormat(bool withDisplacement, std::uint32_t rotationOrder);
  // 0 "Unavailable", 1 "Head Frame", 2 "Tail Frame", 3 "Head And Tail".
  void SetTPoseMode(std::uint32_t mode);
  // The output settings in force.
  std::uint32_t GetRotationOrder() const;
  bool GetWithDisplacement() const;

  // Saves the output settings and applies the export's format, then opens a file per target
  // (header and head T-pose frame) and listens to the frames.
  void Start() override;
  // At the finish: finishes files the final progress has not, then restores the output settings.
  void Stop() override;
  // On cancel: finishes the files as they are (with the tail T-pose frame), restores the output
  // settings and tells the delegate 1.0 unless it has heard it.
  void Abort() override;
  // Below 1, to the delegate divided by 1.1, which keeps it below about 0.91 until the files are
  // finished; at 1, finishes the files and then tells the delegate 1.0.
  void OnExportProgress(double progress) override;

 private:
  struct BvhFormat {
    bool withDisplacement = true;
    std::uint32_t rotationOrder = 1;
  };

  // Under mutex_: finishes the run's files; true when the delegate is yet to hear 1.0.
  bool FinishRun();
  void RestoreSettings();

  tlcore::solver::OutputSettings* settings_;
  tlcore::solver::ActorSolver* solver_;
  tlcore::solver::OutputPipe* pipe_;
  std::optional<BvhFormat> format_;
  std::uint32_t tPoseMode_ = 0;
  // The output settings before Start; set while they are to be restored.
  bool settingsSaved_ = false;
  bool savedWithDisplacement = true;
  std::uint32_t savedRotationOrder = 1;
  bool savedWithReference = false;

  std::mutex mutex_;  // guards manager_ and finalReported_
  std::unique_ptr<HPBVHManager> manager_;
  bool finalReported_ = true;
};
