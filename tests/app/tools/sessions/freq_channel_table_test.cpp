// The radio channels: what a hub's frequency shows as, and what a channel switches to.
#include <gtest/gtest.h>

#include "tools/freq_channel_table.h"

namespace {

TEST(FreqChannelTable, AFrequencyShowsAsTheChannelOfItsFirstEntry) {
  const struct {
    std::uint32_t frequency;
    int channel;
  } cases[] = {
      {2482, 0},  // first at position 0, although CH1 switches to it through position 5
      {2402, 1}, {2401, 1}, {2448, 2}, {2449, 2},
      {2475, 3}, {2470, 4}, {2500, 0},  // not in the table
      {2440, 0},                        // the simulated hub's default
      {0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(channelIndexOfFrequency(c.frequency), c.channel) << c.frequency;
  }
}

TEST(FreqChannelTable, AChannelSwitchesToTheEntryFivePlacesOn) {
  const struct {
    int channel;
    std::uint32_t frequency;
  } cases[] = {
      {0, 2482},
      {1, 2401},
      {2, 2449},
      {3, 2482},
      {4, 2482},  // past the table: its first entry
      {-1, 2470},
      {-5, 2482},
      {-6, 2482},
      {2147483647, 2482},
      {-2147483647 - 1, 2482},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(channelFrequency(c.channel), c.frequency) << c.channel;
  }
}

}  // namespace
