/*
 * Returns the three exports of ExporterBase as std::string, so that callers own a copy of the
 * text.
 */
#include "tlcore/solver/origin_exporter.h"

namespace tlcore {
namespace solver {
namespace internal {
namespace {

// A null from the base class becomes an empty string, since std::string must not be built from a
// null pointer.
std::string FileName(const char* text) {
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

OriginExporter::~OriginExporter() = default;

std::string OriginExporter::ExportBvhData(const BaseActor* actor) {
  return FileName(ExporterBase::ExportBvhData(actor));
}

std::string OriginExporter::ExportCalculationData(const BaseActor* actor) {
  return FileName(ExporterBase::ExportCalculationData(actor));
}

std::string OriginExporter::ExportRawData() { return FileName(ExporterBase::ExportRawData()); }

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
