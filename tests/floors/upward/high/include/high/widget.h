// A widget of the upper floor, which uses the lower floor's clock.
#pragma once

#include "low/clock.h"
