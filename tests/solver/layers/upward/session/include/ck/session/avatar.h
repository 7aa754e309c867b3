// A session-layer header that uses the base below it, as it may.
#pragma once

#include "ck/base/clock.h"
