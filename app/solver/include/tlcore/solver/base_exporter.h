// The base of every exporter of a recording: it takes over the raw player for the duration of an
// export, replays a frame range through the library as fast as it can while Start has the library
// write its files, reports progress, and gives the player back afterwards (Finish, or Cancel).
//
// Threads: Export and the get and set operations run on the GUI thread. Progress arrives on the
// player's playback thread and goes to OnExportProgress there; an owner may call Finish or Cancel
// from that call. Finish and Cancel called off the GUI thread are queued to it and run there in
// call order, since Stop drives the GUI-only output settings; a queued call that outlives its
// export does nothing. The running state is atomic; the exporter holds no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tlcore/solver/actors_manager_base.h"

namespace tlcore {
namespace solver {

class CoreSolver;
class PlayController;
namespace internal {
class RawPlayController;
}

class BaseExporter {
 public:
  class IDelegate {
   public:
    virtual ~IDelegate() = default;
    // Progress from 0 to 1; at 1 the owner finishes the export.
    virtual void OnExportProgress(BaseExporter* exporter, double progress) = 0;
  };

  // Actor -> destination path.
  using Targets = std::map<BaseActor*, std::string>;

  // Exports run the recording of `rawPlayer`, which `controller` plays otherwise, with the
  // rendering of `core`'s view switched off.
  BaseExporter(CoreSolver* core, PlayController* controller,
               internal::RawPlayController* rawPlayer);
  virtual ~BaseExporter();
  BaseExporter(const BaseExporter&) = delete;
  BaseExporter& operator=(const BaseExporter&) = delete;

  // Starts replaying frames startFrame to endFrame of the open recording with the library's
  // exports running. Refused (false, nothing touched) while an export runs, or when the range
  // cannot be completed: its last frame before its first, or beyond the recording.
  bool Export(const Targets& exportTargets, IDelegate* exportDelegate, std::uint32_t first,
              std::uint32_t last);
  // Ends an export whose progress has reached 1: Stop, then the player as it was.
  void Finish();
  // Abandons an export: the player as it was, then Abort.
  void Cancel();
  bool IsExporting() const;

  // The library's exports of the targets: begun by Export, ended by Finish (Stop) or Cancel
  // (Abort).
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Abort() = 0;
  // On the playback thread; passes the progress to the delegate.
  virtual void OnExportProgress(double progress);

 protected:
  // An exporter that is destroyed while its export runs ends it first: finished when its owner
  // asked for that, cancelled otherwise. Stop and Abort need the derived object, so every derived
  // class that implements them calls this at the start of its destructor.
  void EndExportBeforeDestruction();

  // Moves a file the library has finished writing for the actor to the actor's target, if it has
  // one; a failed move is logged and leaves the file where it is.
  void MoveToTarget(BaseActor* actor, const std::string& libraryFile);

  Targets targets;
  IDelegate* delegate = nullptr;
  std::uint32_t startFrame = 0;
  std::uint32_t endFrame = 0;

 private:
  class BaseExporterPrivate;

  // The player as it was before Export: position, delegate, speed and play state.
  void RestorePlayer();
  void SetRendering(bool on);
  void FinishNow();
  void CancelNow();

  CoreSolver* core_;
  PlayController* controller_;
  internal::RawPlayController* rawPlayer_;
  std::unique_ptr<BaseExporterPrivate> d;
};

}  // namespace solver
}  // namespace tlcore
