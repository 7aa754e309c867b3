/*
 * Asks for the registry from inside this library, so callers can compare instances across
 * libraries.
 */
#include "support/statura_probe.h"

#include "statura/viewra_state_manager.h"

const void* staturaProbeInstance() { return ViewraState::ViewraStateManager::instance(); }

std::uint64_t staturaProbeRequiredActorCount() {
  return ViewraState::ViewraStateManager::instance()->getRequireActorCount();
}
