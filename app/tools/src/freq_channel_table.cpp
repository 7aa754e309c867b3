/*
 * Translates between channel indices and frequencies through one fixed table.
 */
#include "tools/freq_channel_table.h"

namespace {

constexpr std::uint32_t kChannelFrequencies[] = {2482, 2402, 2448, 2475, 2470, 2482, 2401, 2449};
constexpr int kTableSize = sizeof kChannelFrequencies / sizeof kChannelFrequencies[0];
constexpr int kFirstSwitched = 5;
constexpr int kChannelCount = 5;

}  // namespace

// Shifts the index by 5, so -5 to 2 cover the table: 0 reads position 5, which is 2482, and 1
// reads 2401. An index outside, such as 3, gives the first entry.
std::uint32_t channelFrequency(int channelIndex) {
  const bool inTable =
      channelIndex >= -kFirstSwitched && channelIndex < kTableSize - kFirstSwitched;
  return inTable ? kChannelFrequencies[channelIndex + kFirstSwitched] : kChannelFrequencies[0];
}

// Folds both parts of the table onto 0 to 4: 2402 at position 1 and 2401 at position 6 both give
// 1. An unknown frequency gives 0.
int channelIndexOfFrequency(std::uint32_t frequency) {
  for (int position = 0; position < kTableSize; ++position) {
    if (kChannelFrequencies[position] == frequency) return position % kChannelCount;
  }
  return 0;
}
