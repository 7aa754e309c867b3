#include "tlcore/solver/base_exporter.h"

#include <atomic>
#include <limits>

#include <QDebug>
#include <QString>

#include "gui_queue.h"
#include "tlcore/solver/core_solver.h"
#include "tlcore/solver/move_file.h"
#include "tlcore/solver/play_controller.h"
#include "tlcore/solver/raw_play_controller.h"
#include "tlcore/solver/render_provider.h"

namespace tlcore {
namespace solver {

// The raw player's listener during an export. OnPlayingProgress runs on the playback thread; the
// flags it reads are atomic.
class BaseExporter::BaseExporterPrivate : public IPlayControllerBase::IDelegate {
 public:
  explicit BaseExporterPrivate(BaseExporter* exporter) : owner(exporter) {}

  void OnPlayingProgress(int position, int, IPlayControllerBase* player) override {
    if (!running.load() || ending.load()) return;
    const std::int64_t first = owner->startFrame;
    const std::int64_t last = owner->endFrame;
    // The range ends here: no frame past it may reach the library's files, whichever thread
    // finishes the export and however long that takes.
    if (position >= last) player->Pause();
    if (position < first || position > last) return;
    owner->OnExportProgress(static_cast<double>(position - first + 1) /
                            static_cast<double>(last - first + 1));
  }

  BaseExporter* owner;
  int savedPosition = 0;
  IPlayControllerBase::IDelegate* savedDelegate = nullptr;

  std::atomic<bool> running{false};
  std::atomic<bool> ending{false};           // Finish or Cancel has been asked for
  std::atomic<bool> finishAsked{false};      // ... and it was Finish
  std::atomic<std::uint64_t> generation{0};  // counts exports, so that stale queued calls idle
  internal::GuiQueue guiQueue;
};

BaseExporter::BaseExporter(CoreSolver* core, PlayController* controller,
                           internal::RawPlayController* rawPlayer)
    : core_(core),
      controller_(controller),
      rawPlayer_(rawPlayer),
      d(std::make_unique<BaseExporterPrivate>(this)) {}

BaseExporter::~BaseExporter() = default;

bool BaseExporter::IsExporting() const { return d->running.load(); }

void BaseExporter::OnExportProgress(double progress) {
  if (delegate != nullptr) delegate->OnExportProgress(this, progress);
}

void BaseExporter::SetRendering(bool on) {
  auto* provider = dynamic_cast<AbstractRenderProviderEx*>(core_->GetRenderProvider());
  if (provider == nullptr) return;
  if (on) {
    provider->EnableRenderAndDataBufferFlush();
  } else {
    provider->DisableRenderAndDataBufferFlush();
  }
}

bool BaseExporter::Export(const Targets& exportTargets, IDelegate* exportDelegate,
                          std::uint32_t first, std::uint32_t last) {
  internal::RawPlayController* player = rawPlayer_;
  // A range whose last frame is never played would never report its progress of 1.
  const int total = player->GetTotalFrames();
  if (d->running.load() || last < first || total <= 0 ||
      last >= static_cast<std::uint32_t>(total)) {
    return false;
  }
  SetRendering(false);
  if (&exportTargets != &targets) targets = exportTargets;
  delegate = exportDelegate;
  startFrame = first;
  endFrame = last;

  player->Pause();
  d->savedPosition = player->GetPlayingPosition();
  d->savedDelegate = player->GetDelegate();
  player->FreezePosition();
  ++d->generation;
  d->ending.store(false);
  d->finishAsked.store(false);
  d->running.store(true);
  player->SetDelegate(d.get());
  player->EnableReversePlay(false);
  player->SetSpeed(std::numeric_limits<float>::max());

  // The library's seek solves and outputs the frame it lands on, and playback goes on with the
  // next one without reporting the first: the exports start before the seek, so that the first
  // frame reaches the files. Progress reported by the player then begins at 2/n.
  Start();
  player->SetPlayingPosition(static_cast<int>(first));
  if (first == last) {
    // The seek has written the whole range; playing on would write the frame after it.
    OnExportProgress(1.0);
  } else {
    player->Play();
  }
  return true;
}

void BaseExporter::Finish() {
  d->ending.store(true);
  d->finishAsked.store(true);
  if (internal::IsGuiThread()) {
    FinishNow();
    return;
  }
  const std::uint64_t generation = d->generation.load();
  d->guiQueue.Post([this, generation] {
    if (d->generation.load() == generation) FinishNow();
  });
}

void BaseExporter::Cancel() {
  d->ending.store(true);
  if (internal::IsGuiThread()) {
    CancelNow();
    return;
  }
  const std::uint64_t generation = d->generation.load();
  d->guiQueue.Post([this, generation] {
    if (d->generation.load() == generation) CancelNow();
  });
}

void BaseExporter::FinishNow() {
  if (!d->running.load()) return;
  Stop();
  rawPlayer_->UnfreezePosition();
  RestorePlayer();
  SetRendering(true);
  d->running.store(false);
}

void BaseExporter::CancelNow() {
  if (!d->running.load()) return;
  internal::RawPlayController* player = rawPlayer_;
  player->Pause();
  player->UnfreezePosition();
  RestorePlayer();
  Abort();
  SetRendering(true);
  d->running.store(false);
}

void BaseExporter::RestorePlayer() {
  internal::RawPlayController* player = rawPlayer_;
  PlayController* controller = controller_;
  player->Pause();
  player->SetPlayingPosition(d->savedPosition);
  player->SetDelegate(d->savedDelegate);
  player->SetSpeed(controller->GetSpeed());
  const int state = controller->GetPlayState();
  if (state == PlayController::kPlaying || state == PlayController::kPlayingReverse) {
    player->EnableReversePlay(state == PlayController::kPlayingReverse);
    player->Play();
  }
}

void BaseExporter::MoveToTarget(BaseActor* actor, const std::string& libraryFile) {
  const auto target = targets.find(actor);
  if (target == targets.end()) return;
  if (!internal::MoveFile(libraryFile, target->second)) {
    qWarning().noquote() << "The exported file" << QString::fromLocal8Bit(libraryFile.c_str())
                         << "could not be moved to"
                         << QString::fromLocal8Bit(target->second.c_str());
  }
}

void BaseExporter::EndExportBeforeDestruction() {
  if (!d->running.load()) return;
  if (d->finishAsked.load()) {
    FinishNow();
  } else {
    CancelNow();
  }
}

}  // namespace solver
}  // namespace tlcore
