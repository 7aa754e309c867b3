/*
 * Starts and stops the library's file exports. BVH and calculation data go by actor, which is
 * passed on as its avatar index, while raw data is exported without one.
 */
#include "tlcore/solver/exporter_base.h"

#include "CkLib.h"
#include "library_codes.h"

namespace tlcore {
namespace solver {
ExporterBase::~ExporterBase() = default;

const char* ExporterBase::ExportBvhData(const BaseActor* actor) {
  // A null actor reaches the library as index -1, in the calls below as well.
  return CkExportBvhData(internal::AvatarIndexOf(actor));
}

const char* ExporterBase::ExportCalculationData(const BaseActor* actor) {
  return CkExportCalculationData(internal::AvatarIndexOf(actor));
}

const char* ExporterBase::ExportRawData() { return CkExportRawData(); }

void ExporterBase::StopExportBvhData(const BaseActor* actor) {
  CkStopExportBvhData(internal::AvatarIndexOf(actor));
}

void ExporterBase::StopExportCalculationData(const BaseActor* actor) {
  CkStopExportCalculationData(internal::AvatarIndexOf(actor));
}

void ExporterBase::StopExportRawData() { CkStopExportRawData(); }

}  // namespace solver
}  // namespace tlcore
