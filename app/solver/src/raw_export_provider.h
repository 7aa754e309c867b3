// The device layer's road to the library's raw recording: installed while the library runs, so
// that EquipmentsManager::StartExportRawData and StopExportRawData reach it.
#pragma once

namespace tlcore {
namespace solver {
namespace internal {

// Both on the GUI thread: install once the library has started, remove before it ends.
void installRawExportProvider();
void removeRawExportProvider();

}  // namespace internal
}  // namespace solver
}  // namespace tlcore
