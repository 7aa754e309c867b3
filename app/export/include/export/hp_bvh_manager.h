// One run of the processed BVH export: a listener of the output pipe's BVH data frames and one
// writer per target actor. Each frame of a target actor becomes a value line of its file.
//
// Threads: made, prepared and set listening on the GUI thread before the replay plays; frames
// arrive on the replay thread under the pipe's lock of BVH listeners; Finish (on the replay thread
// at the final progress, or on the GUI thread on cancel) first takes the listener out of the pipe,
// which waits for a frame under way, and only then finishes the files. No lock of its own: its
// owner never runs two of these at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "export/processed_bvh_writer.h"
#include "tlcore/solver/base_exporter.h"
#include "tlcore/solver/output_pipe.h"

namespace tlcore {
namespace solver {
class ActorSolver;
}  // namespace solver
}  // namespace tlcore

class HPBVHManager {
 public:
  HPBVHManager(tlcore::solver::OutputPipe* pipe, tlcore::solver::ActorSolver* solver,
               std::uint32_t tPoseMode);
  // Finishes what is not finished.
  ~HPBVHManager();
  HPBVHManager(const HPBVHManager&) = delete;
  HPBVHManager& operator=(const HPBVHManager&) = delete;

  // A writer and its open file per target; each file's header states frames, plus one frame per
  // T-pose frame of the mode.
  void Prepare(const tlcore::solver::BaseExporter::Targets& targets, std::uint32_t frames);
  // Listens to the pipe's BVH data frames.
  void StartListening();
  // One BVH data frame of either header layout: its values go to the writers of its avatar.
  void OnBvhFrame(const _tagBVH_PIPE_DATA_FRAME* frame, int byteSize);
  // Stops listening, then finishes and frees every writer.
  void Finish();

  const std::map<tlcore::solver::BaseActor*, std::unique_ptr<ProcessedBvhWriter>>& Writers() const {
    return writers;
  }

 private:
  tlcore::solver::OutputPipe* pipe_;
  tlcore::solver::ActorSolver* solver_;
  tlcore::solver::OutputPipe::Listener* listener = nullptr;
  std::map<tlcore::solver::BaseActor*, std::unique_ptr<ProcessedBvhWriter>> writers;
  std::uint32_t tPoseMode;
  std::vector<float> values_;  // a frame's values, aligned; replay thread
};
