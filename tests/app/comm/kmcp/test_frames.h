// Frames the tests make by hand, with the CRC of the solver library's own implementation so that
// the codec's CRC is checked against an independent one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ck/input/crc8.h"
#include "kmcp/msg_codec.h"
#include "support/kmcp_codec.h"

namespace kmcptest {

// 0xFD, the given bytes (type onwards), the CRC and 0xFE.
inline Bytes frame(const Bytes& fromType) {
  Bytes f{0xFD};
  f.insert(f.end(), fromType.begin(), fromType.end());
  f.push_back(ck::crc8(f.data(), f.size()));
  f.push_back(0xFE);
  return f;
}

// A 13-byte frame of type 1, 2, 3 or 6: bytes 5 to 10 given.
inline Bytes shortFrame(std::uint8_t type, std::uint8_t sequence, std::uint8_t source,
                        const Bytes& body6) {
  Bytes b{type, sequence, source, 0xA0};
  b.insert(b.end(), body6.begin(), body6.end());
  return frame(b);
}

// A type-4 data reply: sub-type, length byte (the frame's length), payload from byte 7.
inline Bytes dataReply(std::uint8_t subType, std::uint8_t source, const Bytes& payload,
                       std::uint8_t sequence = 0) {
  Bytes b{4, sequence, source, 0xA0, subType, static_cast<std::uint8_t>(payload.size() + 9)};
  b.insert(b.end(), payload.begin(), payload.end());
  return frame(b);
}

inline Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A codec handle that also drains its queue and shows its oldest frame.
class Codec : public CodecHandle {
 public:
  using CodecHandle::CodecHandle;

  // Ids of every queued message, popping them.
  std::vector<std::uint32_t> DrainIds() {
    std::vector<std::uint32_t> ids;
    std::uint32_t id;
    while (MsgCodecNextId(handle(), &id)) {
      ids.push_back(id);
      MsgCodecPop(handle());
    }
    return ids;
  }
  Bytes Front() {
    const std::uint8_t* f = nullptr;
    std::uint64_t n = 0;
    if (!MsgCodecPeek(handle(), &f, &n)) return {};
    return Bytes(f, f + n);
  }
};

// A field of a packed record, copied: gtest's assertions take references, which a packed field
// cannot give at its unaligned address.
template <class T>
T value(T field) {
  return field;
}

inline Bytes hexBytes(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

}  // namespace kmcptest
