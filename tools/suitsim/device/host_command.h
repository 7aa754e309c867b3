// A frame the host sent, as the device took it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace suitsim {

struct HostCommand {
  double time = 0;                  // device clock, seconds
  std::vector<std::uint8_t> frame;  // whole, start byte to end byte
  std::string name;                 // what the device took it for; "other" when it knows no more

  std::uint8_t type() const { return byte(1); }
  std::uint8_t sequence() const { return byte(2); }
  std::uint8_t destination() const { return byte(4); }
  // Frame byte i, 0 past the frame.
  std::uint8_t byte(std::size_t i) const { return i < frame.size() ? frame[i] : 0; }
};

}  // namespace suitsim
