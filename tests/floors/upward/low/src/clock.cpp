/*
 * Defines a constant tick count, including a header from the upper floor.
 */
#include "low/clock.h"
#include "high/widget.h"

int ticks() { return 0; }
