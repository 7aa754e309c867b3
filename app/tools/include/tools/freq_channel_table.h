// The radio channels of a Kinode Pro hub and its sensors. The table holds eight frequencies (MHz):
// positions 0 to 4 read as the channels CH1 to CH5 (indexes 0 to 4) and positions 5 to 7 as CH1
// to CH3, which are the ones switched to. 2482 stands at positions 0 and 5: it reads as CH1 and is
// what CH1 switches to.
#pragma once

#include <cstdint>

// The frequency a channel index switches to: the entry at position index + 5 when the table has
// one there, else the first entry (2482).
std::uint32_t channelFrequency(int channelIndex);
// The channel a frequency shows as: the position of its first entry modulo 5; 0 (CH1) for a
// frequency the table does not hold.
int channelIndexOfFrequency(std::uint32_t frequency);
