/*
 * Writes the calculation data of the target actors during an export run driven by the base class.
 * The data types to export live in the shared output settings, so Start saves the current ones,
 * applies its own and opens the library's files. Stop uses the saved types and the file list that
 * Start left behind.
 */
#include "tlcore/solver/calc_exporter.h"

#include "tlcore/solver/origin_exporter.h"
#include "tlcore/solver/output_settings.h"

namespace tlcore {
namespace solver {
namespace {

CalcExporter::CalcDataTypes TypesOf(const OutputSettings& settings) {
  CalcExporter::CalcDataTypes types;
  types.quaternionType = static_cast<std::uint32_t>(settings.GetCalculatedQuaternionDataType());
  types.accelerationType = static_cast<std::uint32_t>(settings.GetCalculatedAccelerationDataType());
  types.gyroType = static_cast<std::uint32_t>(settings.GetCalculatedGyroDataType());
  return types;
}

}  // namespace

// The settings are read at once, so they must not be null; later changes to them do not reach the
// types held here.
CalcExporter::CalcExporter(CoreSolver* core, PlayController* controller,
                           internal::RawPlayController* rawPlayer, OutputSettings* settings)
    : BaseExporter(core, controller, rawPlayer), settings_(settings), types(TypesOf(*settings)) {}

// This must happen while the object is still a CalcExporter, because the end of an export calls
// its virtual methods.
CalcExporter::~CalcExporter() { EndExportBeforeDestruction(); }

void CalcExporter::ApplyTypes(const CalcDataTypes& applied) {
  settings_->SetCalculatedAccelerationDataType(static_cast<int>(applied.accelerationType));
  settings_->SetCalculatedGyroDataType(static_cast<int>(applied.gyroType));
  settings_->SetCalculatedQuaternionDataType(static_cast<int>(applied.quaternionType));
}

void CalcExporter::Start() {
  savedTypes = TypesOf(*settings_);
  ApplyTypes(types);
  libraryFiles.clear();
  for (const auto& target : targets) {
    const std::string file = internal::OriginExporter().ExportCalculationData(target.first);
    // Only actors for which the library named a file are remembered, and Stop walks this list
    // rather than the targets.
    if (!file.empty()) libraryFiles[target.first] = file;
  }
}

void CalcExporter::Stop() {
  ApplyTypes(savedTypes);
  for (const auto& exported : libraryFiles) {
    internal::OriginExporter().StopExportCalculationData(exported.first);
    MoveToTarget(exported.first, exported.second);
  }
}

}  // namespace solver
}  // namespace tlcore
