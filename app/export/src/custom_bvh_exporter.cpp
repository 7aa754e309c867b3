/*
 * Runs a BVH export through an HPBVHManager while the library's output settings are changed for
 * it. Start saves the settings, applies the export's own and puts a listening manager in place. A
 * progress of 1.0 or more finishes the manager, while putting the settings back is left to Stop
 * and Abort. The manager and the final-report flag are guarded by mutex_, and the delegate is
 * called outside that lock.
 */
#include "export/custom_bvh_exporter.h"

#include "export/hp_bvh_manager.h"
#include "tlcore/solver/output_settings.h"

namespace ts = tlcore::solver;

namespace {

// The single-precision value of 1.1.
constexpr double kProgressScale = 1.100000023841858;

}  // namespace

CustomBvhExporter::CustomBvhExporter(ts::CoreSolver* core, ts::PlayController* controller,
                                     ts::internal::RawPlayController* rawPlayer,
                                     ts::OutputSettings* settings, ts::ActorSolver* solver,
                                     ts::OutputPipe* pipe)
    : BaseExporter(core, controller, rawPlayer),
      settings_(settings),
      solver_(solver),
      pipe_(pipe) {}

CustomBvhExporter::~CustomBvhExporter() { EndExportBeforeDestruction(); }

void CustomBvhExporter::SetBvhFormat(bool withDisplacement, std::uint32_t rotationOrder) {
  format_ = BvhFormat{withDisplacement, rotationOrder};
}

void CustomBvhExporter::SetTPoseMode(std::uint32_t mode) { tPoseMode_ = mode; }

std::uint32_t CustomBvhExporter::GetRotationOrder() const {
  return static_cast<std::uint32_t>(settings_->GetRotationOrder());
}

bool CustomBvhExporter::GetWithDisplacement() const { return settings_->IsWithDisplacement(); }

void CustomBvhExporter::Start() {
  ts::OutputSettings* settings = settings_;
  savedWithDisplacement = settings->IsWithDisplacement();
  savedRotationOrder = static_cast<std::uint32_t>(settings->GetRotationOrder());
  savedWithReference = settings->IsWithReference();
  settingsSaved_ = true;
  // The library rebuilds every actor's skeleton and header text for the format at once, so the
  // files' hierarchies below follow it.
  settings->SetBvhDataWithReference(false);
  // Without a format from SetBvhFormat, the one already in the settings stays in force.
  if (format_) {
    settings->SetBvhDataFormat(format_->withDisplacement, static_cast<int>(format_->rotationOrder));
  }
  auto manager = std::make_unique<HPBVHManager>(pipe_, solver_, tPoseMode_);
  // The files are open before the first frame can arrive.
  manager->Prepare(targets, endFrame - startFrame + 1);
  manager->StartListening();
  std::lock_guard<std::mutex> lock(mutex_);
  manager_ = std::move(manager);
  finalReported_ = false;
}

// Call with mutex_ held. Returns true only on the first call after Start, so completion and a
// later Abort don't both report the end.
bool CustomBvhExporter::FinishRun() {
  if (manager_ != nullptr) {
    manager_->Finish();
    manager_.reset();
  }
  const bool report = !finalReported_;
  finalReported_ = true;
  return report;
}

void CustomBvhExporter::RestoreSettings() {
  // The flag makes a second call do nothing, so a Stop after an Abort keeps settings changed in
  // between.
  if (!settingsSaved_) return;
  settingsSaved_ = false;
  ts::OutputSettings* settings = settings_;
  settings->SetBvhDataFormat(savedWithDisplacement, static_cast<int>(savedRotationOrder));
  settings->SetBvhDataWithReference(savedWithReference);
}

void CustomBvhExporter::OnExportProgress(double progress) {
  if (progress < 1.0) {
    // The division keeps these reports below 1, for instance 0.99 becomes about 0.9, so 1.0 goes
    // out only after the files are finished.
    if (delegate != nullptr) delegate->OnExportProgress(this, progress / kProgressScale);
    return;
  }
  bool report = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    report = FinishRun();
  }
  if (report && delegate != nullptr) delegate->OnExportProgress(this, 1.0);
}

// Ends the run without telling the delegate, and leaves finalReported_ as it is.
void CustomBvhExporter::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (manager_ != nullptr) {
      manager_->Finish();
      manager_.reset();
    }
  }
  RestoreSettings();
}

void CustomBvhExporter::Abort() {
  bool report = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    report = FinishRun();
  }
  RestoreSettings();
  if (report && delegate != nullptr) delegate->OnExportProgress(this, 1.0);
}
