// The records of the player API. They live with the 3D view's shared definitions; this header keeps
// the includes of the player's callers unchanged.
#pragma once

#include "commora/records.h"
