/*
 * Passes BVH frames from the output pipe to one ProcessedBvhWriter per actor. Prepare belongs
 * before StartListening, because the handler walks the writers map without a lock. For the same
 * reason Finish destroys the listener before it finishes and drops the writers.
 */
#include "export/hp_bvh_manager.h"

#include <cstring>

#include "tlcore/solver/actor.h"
#include "tlcore/solver/data_frame_reader.h"

namespace ts = tlcore::solver;

HPBVHManager::HPBVHManager(ts::OutputPipe* pipe, ts::ActorSolver* solver, std::uint32_t mode)
    : pipe_(pipe), solver_(solver), tPoseMode(mode) {}

HPBVHManager::~HPBVHManager() { Finish(); }

void HPBVHManager::Prepare(const ts::BaseExporter::Targets& targets, std::uint32_t frames) {
  for (const auto& [baseActor, path] : targets) {
    auto* actor = dynamic_cast<ts::Actor*>(baseActor);
    if (actor == nullptr) continue;
    auto writer = std::make_unique<ProcessedBvhWriter>(actor, solver_);
    writer->tPoseMode = tPoseMode;
    writer->frameCount = frames;
    // The header's count includes the T-pose lines: 100 frames become 101 with one pose and 102
    // with both.
    if (tPoseMode == ProcessedBvhWriter::kHeadFrame ||
        tPoseMode == ProcessedBvhWriter::kTailFrame) {
      writer->frameCount = frames + 1;
    } else if (tPoseMode == ProcessedBvhWriter::kHeadAndTail) {
      writer->frameCount = frames + 2;
    }
    // A writer whose Open fails stays in the map and ignores its frames.
    writer->Open(path);
    writers[baseActor] = std::move(writer);
  }
}

void HPBVHManager::StartListening() {
  if (listener != nullptr) return;
  listener = pipe_->CreateListener(0);
  listener->SetBvhDataHandler(
      [this](const _tagBVH_PIPE_DATA_FRAME* frame, int byteSize) { OnBvhFrame(frame, byteSize); });
  if (!listener->IsEnabled()) listener->SetEnabled(true);
}

void HPBVHManager::OnBvhFrame(const _tagBVH_PIPE_DATA_FRAME* frame, int byteSize) {
  const std::optional<ts::DataFrameInfo> info = ts::readBvhDataFrame(frame, byteSize);
  if (!info) return;
  bool copied = false;
  for (auto& [actor, writer] : writers) {
    if (writer->avatar() != info->avatar) continue;
    // The values are copied once per frame, on the first match, however many writers have this
    // avatar.
    if (!copied) {
      values_.resize(info->valueCount);
      if (info->valueCount > 0) {
        std::memcpy(values_.data(), info->values, info->valueCount * sizeof(float));
      }
      copied = true;
    }
    writer->WriteFrame(values_.data(), values_.size());
  }
}

// May be called again, as from the destructor: the listener is then null and the map empty.
void HPBVHManager::Finish() {
  if (listener != nullptr) {
    listener->SetPaused(true);
    pipe_->DestroyListener(listener);
    listener = nullptr;
  }
  for (auto& [actor, writer] : writers) writer->Finish();
  writers.clear();
}
