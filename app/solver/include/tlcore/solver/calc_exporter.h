// Exports calculated-data files of a recording through the library's own export, with data types
// of its own that the output settings hold only while the export runs.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tlcore/solver/base_exporter.h"

namespace tlcore {
namespace solver {

class OutputSettings;

class CalcExporter : public BaseExporter {
 public:
  struct CalcDataTypes {
    std::uint32_t quaternionType = 0;    // 0 to 4
    std::uint32_t accelerationType = 0;  // 0 or 1
    std::uint32_t gyroType = 0;          // 0 or 1
  };

  // The types start as the output settings hold them now.
  // `settings` hold the library's output formats; the other objects as for BaseExporter.
  CalcExporter(CoreSolver* core, PlayController* controller, internal::RawPlayController* rawPlayer,
               OutputSettings* settings);
  ~CalcExporter() override;

  CalcDataTypes GetCalcDataTypes() const { return types; }
  void SetCalcDataTypes(const CalcDataTypes& newTypes) { types = newTypes; }

  // Applies the types and starts the library's calculated-data export of every target actor.
  void Start() override;
  // Restores the types first, then stops each export and moves its file to the actor's target.
  void Stop() override;
  void Abort() override { Stop(); }

 private:
  void ApplyTypes(const CalcDataTypes& applied);

  OutputSettings* settings_;
  CalcDataTypes types;
  CalcDataTypes savedTypes;
  std::map<BaseActor*, std::string> libraryFiles;  // the library's file of each started export
};

}  // namespace solver
}  // namespace tlcore
