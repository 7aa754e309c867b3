// The library's own file exports: BVH and calculation data per actor, and the raw recording of
// every actor. Each start returns the path of the file the library begins to write, or null.
#pragma once

#include "tlcore/solver/actors_manager_base.h"

namespace tlcore {
namespace solver {

class ExporterBase {
 public:
  ExporterBase() = default;
  virtual ~ExporterBase();
  ExporterBase(const ExporterBase&) = delete;
  ExporterBase& operator=(const ExporterBase&) = delete;

  const char* ExportBvhData(const BaseActor* actor);
  const char* ExportCalculationData(const BaseActor* actor);
  const char* ExportRawData();
  void StopExportBvhData(const BaseActor* actor);
  void StopExportCalculationData(const BaseActor* actor);
  void StopExportRawData();
};

}  // namespace solver
}  // namespace tlcore
