// A recording of two simulated suits opened through the play controller of the real library, and
// exports of a frame range of it through BaseExporter::Export, finished from the replay thread as
// the export dialog finishes them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "fixtures/event_log.h"
#include "fixtures/process_events.h"
#include "fixtures/progress_log.h"
#include "recordings/recording_rig.h"
#include "support/assimp_motion.h"
#include "tlcore/solver/base_exporter.h"
#include "tlcore/solver/bvh_exporter.h"
#include "tlcore/solver/output_pipe.h"

namespace exporttest {

namespace ts = tlcore::solver;

// Cancels the export at its first progress report, on the replay thread: no report after it
// reaches the exporter, and the cancel itself runs on the GUI thread when its events are next
// processed.
class CancelAtTheFirstReport : public ts::BaseExporter::IDelegate {
 public:
  void OnExportProgress(ts::BaseExporter* exporter, double progress) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress >= 1.0) ++finals_;
    if (!cancelled_) exporter->Cancel();
    cancelled_ = true;
  }
  int Finals() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finals_;
  }

 private:
  std::mutex mutex_;
  bool cancelled_ = false;
  int finals_ = 0;
};

class ExportRecordingRig {
 public:
  ExportRecordingRig() : rig(true) {
    pipe.Initialize();
    rig.layer.settings.SetBvhDataFormat(true, 1);
    rig.layer.settings.SetBvhDataWithReference(false);
    recording = rig.Record(2);
    opened = rig.layer.controller.Open(recording, true);
  }
  ~ExportRecordingRig() { pipe.Release(); }
  ExportRecordingRig(const ExportRecordingRig&) = delete;
  ExportRecordingRig& operator=(const ExportRecordingRig&) = delete;

  ts::Actor* Actor(int i) { return rig.layer.actors.GetActor(i); }

  // Exports the range and waits until the export has finished; false when it did not start or
  // end.
  bool Export(ts::BaseExporter& exporter, const ts::BaseExporter::Targets& targets, int first,
              int last) {
    if (!exporter.Export(targets, &owner, static_cast<std::uint32_t>(first),
                         static_cast<std::uint32_t>(last))) {
      return false;
    }
    return appsolvertest::ProcessEventsUntil([&] { return !exporter.IsExporting(); });
  }

  // The library's own BVH file of the range for the actor, in the format.
  std::string LibraryBvh(ts::Actor* actor, int first, int last, bool withDisplacement, int order,
                         const std::string& name) {
    ts::BvhExporter exporter(&rig.layer.core, &rig.layer.controller, &rig.layer.player,
                             &rig.layer.settings);
    exporter.SetBvhFormat({withDisplacement, static_cast<std::uint32_t>(order)});
    const std::string path = rig.folder.File(name);
    Export(exporter, {{actor, path}}, first, last);
    return path;
  }

  appsolvertest::RecordingRig rig;
  ts::OutputPipe pipe;
  std::string recording;
  bool opened = false;
  ProgressLog owner;  // finishes each export at its final progress
};

}  // namespace exporttest
