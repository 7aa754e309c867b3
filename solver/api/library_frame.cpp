/*
 * Defines the global manager, created during static initialisation, and the two lookups through
 * which exports reach it or report its absence.
 */
#include "api/library_frame.h"

#include "core/avatar.h"

namespace ck {

std::unique_ptr<MultiAvatarManager> g_manager = std::make_unique<MultiAvatarManager>();

MultiAvatarManager* requireManager() {
  if (!g_manager) setLastError(1);
  return g_manager.get();
}

Avatar* requireAvatar(int index) {
  MultiAvatarManager* manager = requireManager();
  return manager != nullptr ? manager->AvatarAt(index) : nullptr;
}

}  // namespace ck
