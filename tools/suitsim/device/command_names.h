// Naming a host frame by its type and header bytes, as both device families read them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "suitsim/device/host_command.h"

namespace suitsim {

// True for a type-1 frame whose bytes from 5 on start with `bytes`.
inline bool commandBytes(const HostCommand& c, std::initializer_list<std::uint8_t> bytes) {
  if (c.type() != 1) return false;
  std::size_t at = 5;
  for (std::uint8_t b : bytes)
    if (c.byte(at++) != b) return false;
  return true;
}

// Commands both families know by the same bytes.
inline const char* commonCommandName(const HostCommand& c) {
  if (commandBytes(c, {0x02, 0x15})) return "identity";
  if (commandBytes(c, {0x01, 0x00, 0x03, 0x01})) return "start";
  if (commandBytes(c, {0x01, 0x02, 0x00})) return "stop";
  if (commandBytes(c, {0x01, 0x03, 0x07})) return "sleep";
  if (commandBytes(c, {0x01, 0x00, 0x02})) return "power-off";
  return nullptr;
}

}  // namespace suitsim
