/*
 * Converts a four-part version between its fields, a packed 64-bit number and eight bytes, and
 * compares versions. Each part takes 16 bits in both forms, with major first.
 */
#include "ck/base/library_version.h"

#include <tuple>

#include "ck/base/byte_io.h"

namespace ck {

std::uint64_t LibraryVersion::Packed() const {
  return std::uint64_t{major} | (std::uint64_t{minor} << 16) | (std::uint64_t{build} << 32) |
         (std::uint64_t{revision} << 48);
}

LibraryVersion LibraryVersion::FromPacked(std::uint64_t packed) {
  LibraryVersion v;
  v.major = static_cast<std::uint16_t>(packed & 0xFFFF);
  v.minor = static_cast<std::uint16_t>((packed >> 16) & 0xFFFF);
  v.build = static_cast<std::uint16_t>((packed >> 32) & 0xFFFF);
  v.revision = static_cast<std::uint16_t>((packed >> 48) & 0xFFFF);
  return v;
}

void LibraryVersion::WriteBytes(std::uint8_t out[8]) const {
  const std::uint16_t parts[4] = {major, minor, build, revision};
  for (int i = 0; i < 4; ++i) storeU16(out + 2 * i, parts[i]);
}

LibraryVersion LibraryVersion::FromBytes(const std::uint8_t in[8]) {
  LibraryVersion v;
  v.major = loadU16(in);
  v.minor = loadU16(in + 2);
  v.build = loadU16(in + 4);
  v.revision = loadU16(in + 6);
  return v;
}

bool operator<(const LibraryVersion& a, const LibraryVersion& b) {
  return std::tie(a.major, a.minor, a.build, a.revision) <
         std::tie(b.major, b.minor, b.build, b.revision);
}

bool operator==(const LibraryVersion& a, const LibraryVersion& b) {
  return a.Packed() == b.Packed();
}

LibraryVersion libraryVersion() {
  LibraryVersion v;
  v.major = CKLIB_VERSION_MAJOR;
  v.minor = CKLIB_VERSION_MINOR;
  v.build = CKLIB_VERSION_BUILD;
  v.revision = CKLIB_VERSION_REVISION;
  return v;
}

std::uint64_t readLibraryVersion() { return libraryVersion().Packed(); }

}  // namespace ck
