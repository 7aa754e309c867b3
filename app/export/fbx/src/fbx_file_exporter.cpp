/*
 * Produces FBX files in two stages: the BVH exporter it builds on replays the recording into
 * temporary BVH files, and these are then converted one by one into the targets. Replay reports
 * fill the first half of the progress; the report of 1.0 runs the conversion on the reporting
 * thread, which fills the second half. Stop runs the same conversion if that report has not come
 * yet, while Abort throws the files away. Whoever finds exportsRunning_ set under mutex_ ends the
 * exports, so they are ended once.
 */
#include "export/fbx_file_exporter.h"

#include <QDebug>
#include <QFile>
#include <QString>

#include <utility>

#include "export/vt_fbx_exporter.h"

namespace ts = tlcore::solver;

namespace {

// Paths are kept as std::string in the local 8-bit encoding, so messages and QFile calls convert
// them back here.
QString fromLocal(const std::string& path) { return QString::fromLocal8Bit(path.c_str()); }

}  // namespace

FbxFileExporter::FbxFileExporter(ts::CoreSolver* core, ts::PlayController* controller,
                                 ts::internal::RawPlayController* rawPlayer,
                                 ts::OutputSettings* settings, std::string name)
    : BvhExporter(core, controller, rawPlayer, settings), formatName(std::move(name)) {}

// Called here and not left to the base destructor, because by then this class's overrides and
// members would be gone.
FbxFileExporter::~FbxFileExporter() { EndExportBeforeDestruction(); }

bool FbxFileExporter::Available() const { return VTFbxExporter::IsAvailable(formatName); }

void FbxFileExporter::Start() {
  {
    // The state is reset before the base starts, and the lock is released first because
    // OnExportProgress takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    exportsRunning_ = true;
    failed_.clear();
    aborted_.store(false);
  }
  BvhExporter::Start();
}

void FbxFileExporter::OnExportProgress(double progress) {
  if (progress < 1.0) {
    // A replay progress of 0.6 is passed on as 0.3.
    if (delegate != nullptr) delegate->OnExportProgress(this, progress / 2);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The final report comes once; one after the exports ended has nothing left to tell.
    if (!exportsRunning_) return;
    EndExportsAndConvert();
  }
  // Sent after the lock is released, so a delegate may call Failed or Stop from this report
  // without a deadlock.
  if (delegate != nullptr) delegate->OnExportProgress(this, 1.0);
}

void FbxFileExporter::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (exportsRunning_) EndExportsAndConvert();
  }
  RestoreFormat();
}

void FbxFileExporter::Abort() {
  // Set before waiting for the lock: a conversion on another thread holds mutex_ throughout, and
  // the flag makes it skip the actors not yet begun.
  aborted_.store(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (exportsRunning_) {
      // The library's files go into a folder of their own that is removed at once.
      QTemporaryDir discard;
      Targets destinations;
      if (discard.isValid()) {
        for (const auto& target : targets) {
          destinations[target.first] =
              (discard.path() + "/avatar" + QString::number(target.first->GetAvatarIndex()) +
               "_discarded.bvh")
                  .toLocal8Bit()
                  .toStdString();
        }
      } else {
        qWarning() << "The cancelled FBX export's files stay in the library's folder: no "
                      "temporary folder could be made.";
      }
      StopExports(destinations);
      exportsRunning_ = false;
    }
    tempFiles.clear();
    tempFolder_.reset();
  }
  RestoreFormat();
}

std::vector<std::string> FbxFileExporter::Failed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

void FbxFileExporter::EndExportsAndConvert() {
  // The caller holds mutex_. Clearing the flag first makes a later Stop or final report do nothing
  // more.
  exportsRunning_ = false;
  tempFiles.clear();
  failed_.clear();
  // A private folder for this export (owner only), removed with what is left in it.
  tempFolder_ = std::make_unique<QTemporaryDir>();
  Targets destinations;
  if (tempFolder_->isValid()) {
    for (const auto& target : targets) {
      destinations[target.first] =
          (tempFolder_->path() + "/avatar_" + QString::number(target.first->GetAvatarIndex()) +
           "_fbx_tmp.bvh")
              .toLocal8Bit()
              .toStdString();
    }
  } else {
    qWarning() << "No temporary folder for the FBX conversion:" << tempFolder_->errorString();
  }
  StopExports(destinations);
  tempFiles = destinations;
  const std::size_t count = targets.size();
  std::size_t done = 0;
  for (const auto& [actor, target] : targets) {
    const auto temp = tempFiles.find(actor);
    if (aborted_.load() || temp == tempFiles.end()) {
      failed_.push_back(target);
      if (temp == tempFiles.end()) {
        // Without a temporary folder the library's file lies in the library's folder: nothing
        // is converted and nothing is left at the target.
        qWarning().noquote() << "Not converted into FBX:" << fromLocal(target);
      }
      continue;
    }
    qDebug().noquote() << "FBX conversion of" << fromLocal(temp->second) << "into"
                       << fromLocal(target);
    VTFbxExporter converter;
    if (!converter.Convert(temp->second, target, formatName)) {
      qWarning().noquote() << "The FBX file" << fromLocal(target)
                           << "was not written:" << QString::fromStdString(converter.Error());
      failed_.push_back(target);
    }
    QFile::remove(fromLocal(temp->second));
    // A failed conversion counts as done too, a skipped actor does not. With two actors the first
    // gives 0.75 and the second reports nothing, since the caller sends 1.0. The delegate is
    // called with mutex_ held here, so it must not call Failed, Stop or Abort.
    ++done;
    if (delegate != nullptr && done < count) {
      delegate->OnExportProgress(
          this, 0.5 + 0.5 * static_cast<double>(done) / static_cast<double>(count));
    }
  }
  tempFiles.clear();
  tempFolder_.reset();
}
