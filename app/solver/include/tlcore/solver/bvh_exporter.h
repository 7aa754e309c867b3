// Exports BVH files of a recording through the library's own BVH export, in a format of its own
// that the output settings hold only while the export runs.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tlcore/solver/base_exporter.h"

namespace tlcore {
namespace solver {

class OutputSettings;

class BvhExporter : public BaseExporter {
 public:
  struct BvhFormat {
    bool withDisplacement = true;
    std::uint32_t rotationOrder = 1;  // 0 to 5
  };

  // The format starts as the output settings hold it now.
  // `settings` hold the library's output formats; the other objects as for BaseExporter.
  BvhExporter(CoreSolver* core, PlayController* controller, internal::RawPlayController* rawPlayer,
              OutputSettings* settings);
  ~BvhExporter() override;

  BvhFormat GetBvhFormat() const { return format; }
  void SetBvhFormat(const BvhFormat& newFormat) { format = newFormat; }

  // Applies the format and starts the library's BVH export of every target actor.
  void Start() override;
  // Stops each export and moves its file to the actor's target, then restores the format.
  void Stop() override;
  void Abort() override { Stop(); }

 private:
  OutputSettings* settings_;
  BvhFormat format;
  BvhFormat savedFormat;
  std::map<BaseActor*, std::string> libraryFiles;  // the library's file of each started export
};

}  // namespace solver
}  // namespace tlcore
