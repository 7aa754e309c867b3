// The six FBX formats of the export: the library writes one BVH file per target actor while the
// range replays (in the exporter's BVH format); at the end of the range the exporter stops those
// exports, takes the files into a private temporary folder and converts each into an FBX scene
// file at the actor's target (VTFbxExporter), one actor after the other, on the replay thread
// inside the final progress call.
//
// Progress: the replay reports up to one half, each converted actor one step more; 1.0 comes once
// the last conversion has ended. The exporter keeps the BVH format it was created with (the output
// settings' format then) until SetBvhFormat changes it; the settings get their format back at the
// finish.
//
// A format without a writer (Available() false) is refused by the registry before an export
// starts. A conversion that fails leaves nothing at that target and is logged; Failed() lists the
// targets that were not written.
//
// Threads: Start, Stop and Abort run on the GUI thread (Stop and Abort through the base's Finish
// and Cancel); the progress, and with its final report the conversion, on the replay thread.
// mutex_ guards tempFiles, tempFolder_, exportsRunning_ and failed_; it orders the end of the
// library's exports between the conversion and a Stop or Abort that may come at the same time. It
// is not held while the delegate hears the replay's progress or 1.0; the steps of the conversion
// are told under it, so the delegate must not call into the exporter then (a Cancel from the
// replay thread is queued to the GUI thread and does not). aborted_ lets an Abort stop a
// conversion between two actors.
#pragma once

#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tlcore/solver/bvh_exporter.h"

class FbxFileExporter : public tlcore::solver::BvhExporter {
 public:
  // formatName: one of the six FBX format names; the objects as for BvhExporter.
  FbxFileExporter(tlcore::solver::CoreSolver* core, tlcore::solver::PlayController* controller,
                  tlcore::solver::internal::RawPlayController* rawPlayer,
                  tlcore::solver::OutputSettings* settings, std::string formatName);
  ~FbxFileExporter() override;

  const std::string& FormatName() const { return formatName; }
  bool Available() const;

  // The library's BVH export of every target actor in the exporter's format.
  void Start() override;
  // At the finish: converts what the final progress has not, then gives the output settings their
  // BVH format back.
  void Stop() override;
  // On cancel: stops the library's exports and any conversion still to come, throws the files
  // away and gives the format back.
  void Abort() override;
  // Below 1, to the delegate as half of it. The first report of 1 converts every target's file,
  // then tells the delegate 1.0, once per export.
  void OnExportProgress(double progress) override;

  // The targets of the last export that were not written.
  std::vector<std::string> Failed();

 private:
  // Ends the library's exports into the temporary folder and converts; under mutex_.
  void EndExportsAndConvert();

  const std::string formatName;
  std::mutex mutex_;  // see the class comment
  std::map<tlcore::solver::BaseActor*, std::string> tempFiles;
  std::unique_ptr<QTemporaryDir> tempFolder_;
  bool exportsRunning_ = false;
  std::vector<std::string> failed_;
  std::atomic<bool> aborted_{false};
};
