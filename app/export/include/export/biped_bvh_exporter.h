// "3ds max biped(*.bvh)": the library writes one ordinary BVH file per target actor while the range
// replays (without displacement, in the rotation order of the exporter's BVH format); at the end of
// the range the exporter stops those exports, takes the files into a private temporary folder and
// converts each into its biped form at the actor's target path.
//
// A file that is not the library's layout of one actor with fingers and without displacement (a
// skeleton without fingers, props, displacement channels, short frame lines) is not converted: it
// goes to its target as the library wrote it, and the reason is logged. A cancelled export stops
// the library's exports and leaves nothing at the targets.
//
// Threads: Start, Stop and Abort run on the GUI thread (Stop and Abort through the base's Finish
// and Cancel); the progress, and with its final report the conversion, on the replay thread.
// mutex_ orders the end of the library's exports between the conversion and a Stop or Abort that
// may come at the same time; it is not held while the delegate is told.
#pragma once

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tlcore/solver/bvh_exporter.h"

class BipedBvhExporter : public tlcore::solver::BvhExporter {
 public:
  // The objects as for BvhExporter.
  BipedBvhExporter(tlcore::solver::CoreSolver* core, tlcore::solver::PlayController* controller,
                   tlcore::solver::internal::RawPlayController* rawPlayer,
                   tlcore::solver::OutputSettings* settings);
  ~BipedBvhExporter() override;

  // The library's BVH export of every target actor in the exporter's format.
  void Start() override;
  // At the finish (after the final progress): converts what the final progress has not, then
  // gives the output settings their BVH format back.
  void Stop() override;
  // On cancel: stops the library's exports, throws their files away and gives the format back.
  void Abort() override;
  // Below 1, to the delegate. The first report of 1 converts every target's file, then tells the
  // delegate 1.0, once per export.
  void OnExportProgress(double progress) override;

  // Converts each file of tempFiles into its target.
  void ConvertAll();
  // The library's BVH file at source, converted into its biped form at target (source may be
  // target): checked whole first; then converted, read back and written with the finger nubs as
  // end sites. A file that is not the library's layout is moved to the target as it is. False when
  // nothing converted reached the target; the reason is logged.
  static bool ConvertToBiped(const std::string& source, const std::string& target);

 private:
  // Ends the library's exports into the temporary folder and converts; under mutex_.
  void EndExportsAndConvert();

  std::mutex mutex_;  // guards tempFiles, tempFolder_ and exportsRunning_
  // Each target actor's file in the temporary folder, for one conversion.
  std::map<tlcore::solver::BaseActor*, std::string> tempFiles;
  std::unique_ptr<QTemporaryDir> tempFolder_;
  bool exportsRunning_ = false;  // from Start until the library's exports are stopped
};
