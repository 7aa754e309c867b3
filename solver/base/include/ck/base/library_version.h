// The library's own version, compiled in, and its packed 64-bit form.
#pragma once

#include <cstdint>

namespace ck {

struct LibraryVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::uint16_t revision = 0;

  // major in bits 0-15, minor in 16-31, build in 32-47, revision in 48-63.
  std::uint64_t Packed() const;
  static LibraryVersion FromPacked(std::uint64_t packed);
  // The 8 bytes that the library's files store: four little-endian uint16 in the order above.
  void WriteBytes(std::uint8_t out[8]) const;
  static LibraryVersion FromBytes(const std::uint8_t in[8]);
};

// True when a is older than b (compared as major, minor, build, revision).
bool operator<(const LibraryVersion& a, const LibraryVersion& b);
bool operator==(const LibraryVersion& a, const LibraryVersion& b);

LibraryVersion libraryVersion();
std::uint64_t readLibraryVersion();

}  // namespace ck
