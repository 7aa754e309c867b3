// What every packet and link frame of the device starts and ends with: the start mark, the check
// byte over everything before it, and the end mark. The encoder's own, written apart from the
// library's framer so that the round-trip tests check one against the other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tk {

constexpr std::uint8_t kFrameStartMark = 0xFD;
constexpr std::uint8_t kFrameEndMark = 0xFE;

// CRC-8 of the device link: polynomial x^8 + x^2 + x + 1 (0x07), initial value 0, bits taken most
// significant first, no final XOR.
std::uint8_t checkByte(const std::uint8_t* data, std::size_t length);

}  // namespace tk
