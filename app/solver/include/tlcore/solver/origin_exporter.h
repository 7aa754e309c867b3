// The library's file exports with the file names as strings: the form through which the exporters
// of recordings and the equipment's raw recording start and stop them. It keeps no state, so a
// temporary serves as well as a kept one.
#pragma once

#include <string>

#include "tlcore/solver/exporter_base.h"

namespace tlcore {
namespace solver {
namespace internal {

class OriginExporter : public ExporterBase {
 public:
  OriginExporter() = default;
  ~OriginExporter() override;

  // Each returns the path of the file the library begins to write; empty when it writes none.
  std::string ExportBvhData(const BaseActor* actor);
  std::string ExportCalculationData(const BaseActor* actor);
  // Every avatar's incoming device packets.
  std::string ExportRawData();
  // StopExportBvhData, StopExportCalculationData and StopExportRawData are those of ExporterBase.
};

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
