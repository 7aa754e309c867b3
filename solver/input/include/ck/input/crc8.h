// CRC-8 of the device link: polynomial 0x07, initial value 0, no reflection, no final XOR.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ck {

std::uint8_t crc8(const std::uint8_t* data, std::size_t length);

}  // namespace ck
