// A clock of the lower floor.
#pragma once

int ticks();
