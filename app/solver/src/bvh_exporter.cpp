/*
 * Writes the BVH output of the target actors during an export run driven by the base class. Start
 * puts the wanted format into the shared output settings and opens one library file per target.
 * Stop closes those files, moves them to their targets and puts back the settings that Start
 * saved.
 */
#include "tlcore/solver/bvh_exporter.h"

#include "tlcore/solver/origin_exporter.h"
#include "tlcore/solver/output_settings.h"

namespace tlcore {
namespace solver {

BvhExporter::BvhExporter(CoreSolver* core, PlayController* controller,
                         internal::RawPlayController* rawPlayer, OutputSettings* settings)
    : BaseExporter(core, controller, rawPlayer), settings_(settings) {
  format.withDisplacement = settings_->IsWithDisplacement();
  format.rotationOrder = static_cast<std::uint32_t>(settings_->GetRotationOrder());
}

// Ending a running export needs this class's Stop, which virtual calls can no longer reach once
// the base destructor runs.
BvhExporter::~BvhExporter() { EndExportBeforeDestruction(); }

void BvhExporter::Start() {
  savedFormat.withDisplacement = settings_->IsWithDisplacement();
  savedFormat.rotationOrder = static_cast<std::uint32_t>(settings_->GetRotationOrder());
  settings_->SetBvhDataFormat(format.withDisplacement, static_cast<int>(format.rotationOrder));
  libraryFiles.clear();
  for (const auto& target : targets) {
    const std::string file = internal::OriginExporter().ExportBvhData(target.first);
    // An empty name means that no file was opened, so Stop has nothing to end or move for this
    // actor.
    if (!file.empty()) libraryFiles[target.first] = file;
  }
}

void BvhExporter::Stop() {
  for (const auto& exported : libraryFiles) {
    internal::OriginExporter().StopExportBvhData(exported.first);
    MoveToTarget(exported.first, exported.second);
  }
  settings_->SetBvhDataFormat(savedFormat.withDisplacement,
                              static_cast<int>(savedFormat.rotationOrder));
}

}  // namespace solver
}  // namespace tlcore
