// CRC-8 of the device link: polynomial 0x07, initial value 0, most significant bit first, no
// reflection, no final XOR. It fills the CRC byte of built frames and checks received ones.
#pragma once

#include <cstdint>

namespace kmcp {

// CRC-8 of the bytes in [first, last); 0 for an empty range.
std::uint8_t Crc8(const std::uint8_t* first, const std::uint8_t* last);

}  // namespace kmcp
