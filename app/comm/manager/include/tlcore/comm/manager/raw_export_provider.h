// The solver library's raw recording, as the device layer reaches it without linking the solver
// layer: the solver layer installs a provider when it starts the library and removes it when it
// ends the library, and EquipmentsManager::StartExportRawData and StopExportRawData forward to
// whichever provider is installed. Without one, a start returns an empty name and a stop does
// nothing.
//
// Threads: the provider is installed and removed at start-up and shutdown, with no export call
// under way; the pointer itself is atomic, so a call on any thread sees one provider or none.
#pragma once

#include <string>

namespace tlcore {
namespace comm {

class IRawExportProvider {
 public:
  virtual ~IRawExportProvider() = default;
  // Starts recording every incoming device packet; the name of the file the library writes,
  // empty when it writes none.
  virtual std::string StartExportRawData() = 0;
  virtual void StopExportRawData() = 0;
};

// Installs `provider` (not owned; null removes any); returns the one it replaces.
IRawExportProvider* setRawExportProvider(IRawExportProvider* provider);
// Removes `provider` when it is the one installed; false, changing nothing, otherwise.
bool removeRawExportProvider(IRawExportProvider* provider);
IRawExportProvider* getRawExportProvider();

}  // namespace comm
}  // namespace tlcore
