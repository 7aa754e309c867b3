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

LibraryRawExport& provider() {
  static LibraryRawExport provider;
  return provider;
}

}  // namespace

void installRawExportProvider() { comm::setRawExportProvider(&provider()); }

void removeRawExportProvider() { comm::removeRawExportProvider(&provider()); }

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
