#include "packet_encoder/packet_framing.h"

namespace tk {

// Bit by bit: a packet is a few dozen bytes, and the device's generator stays plain to see.
std::uint8_t checkByte(const std::uint8_t* data, std::size_t length) {
  constexpr unsigned kPolynomial = 0x07;
  unsigned crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80u) != 0 ? (crc << 1) ^ kPolynomial : crc << 1;
    }
    crc &= 0xFFu;
  }
  return static_cast<std::uint8_t>(crc);
}

}  // namespace tk
