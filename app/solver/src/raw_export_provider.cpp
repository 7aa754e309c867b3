#include "raw_export_provider.h"

#include "tlcore/comm/manager/raw_export_provider.h"
#include "tlcore/solver/origin_exporter.h"

namespace tlcore {
namespace solver {
namespace internal {
namespace {

// Starts and stops the export through a temporary OriginExporter, which keeps no state.
class LibraryRawExport : public comm::IRawExportProvider {
 public:
  std::string StartExportRawData() override { return OriginExporter().ExportRawData(); }
  void StopExportRawData() override { OriginExporter().StopExportRawData(); }
};

LibraryRawExport& Provider() {
  static LibraryRawExport provider;
  return provider;
}

}  // namespace

void InstallRawExportProvider() { comm::SetRawExportProvider(&Provider()); }

void RemoveRawExportProvider() { comm::RemoveRawExportProvider(&Provider()); }

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
