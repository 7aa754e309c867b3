// The frame every export enters through: the one global manager and the argument checks that the
// exports share.
#pragma once

#include <memory>

#include "core/last_error.h"
#include "core/multi_avatar_manager.h"

namespace ck {

class Avatar;

// The library's one manager: made at load, again by CkLibInit when absent, destroyed by CkLibRelease.
extern std::unique_ptr<MultiAvatarManager> g_manager;

// The manager, or null with error 1 between CkLibRelease and the next CkLibInit.
MultiAvatarManager* requireManager();

// The avatar of a valid index, else null with error 500 (or 1 when there is no manager).
Avatar* requireAvatar(int index);

}  // namespace ck
