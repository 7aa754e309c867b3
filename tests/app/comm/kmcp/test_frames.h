// Frames the tests make by hand, with the CRC of the solver library's own implementation so that
// the codec's CRC is checked against an independent one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/crc8.h"
#include "kmcp/msg_codec.h"

namespace kmcptest {

using Bytes = std::vector<std::uint8_t>;

// 0xFD, the given bytes (type onwards), the CRC and 0xFE.
inline Bytes Frame(const Bytes& fromType) {
  Bytes f{0xFD};
  f.insert(f.end(), fromType.begin(), fromType.end());
  f.push_back(ck::crc8(f.data(), f.size()));
  f.push_back(0xFE);
  return f;
}

// A 13-byte frame of type 1, 2, 3 or 6: bytes 5 to 10 given.
inline Bytes ShortFrame(std::uint8_t type, std::uint8_t sequence, std::uint8_t source,
                        const Bytes& body6) {
  Bytes b{type, sequence, source, 0xA0};
  b.insert(b.end(), body6.begin(), body6.end());
  return Frame(b);
}

// A type-4 data reply: sub-type, length byte (the frame's length), payload from byte 7.
inline Bytes DataReply(std::uint8_t subType, std::uint8_t source, const Bytes& payload,
                       std::uint8_t sequence = 0) {
  Bytes b{4, sequence, source, 0xA0, subType, static_cast<std::uint8_t>(payload.size() + 9)};
  b.insert(b.end(), payload.begin(), payload.end());
  return Frame(b);
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A codec handle that frees itself.
class Codec {
 public:
  explicit Codec(std::uint32_t family) { MsgCodecCreate(&handle_, family); }
  ~Codec() { MsgCodecDestroy(&handle_); }
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;
  MsgCodec** handle() { return &handle_; }
  MsgCodec* get() const { return handle_; }

  int Push(const Bytes& bytes) {
    return MsgCodecPush(&handle_, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  // Ids of every queued message, popping them.
  std::vector<std::uint32_t> DrainIds() {
    std::vector<std::uint32_t> ids;
    std::uint32_t id;
    while (MsgCodecNextId(&handle_, &id)) {
      ids.push_back(id);
      MsgCodecPop(&handle_);
    }
    return ids;
  }
  Bytes Front() {
    const std::uint8_t* f = nullptr;
    std::uint64_t n = 0;
    if (!MsgCodecPeek(&handle_, &f, &n)) return {};
    return Bytes(f, f + n);
  }
  // The record of the oldest message, sized by a first call, without popping.
  Bytes Decode(std::uint32_t id) {
    const std::uint32_t size = MsgCodecDecode(&handle_, id, nullptr, 0, 0);
    Bytes record(size);
    if (size) MsgCodecDecode(&handle_, id, record.data(), size, 0);
    return record;
  }
  Bytes Build(std::uint32_t code, const Bytes& payload = {}, std::uint8_t destination = 0) {
    std::uint32_t length = 0;
    const std::uint8_t* f =
        MsgCodecBuildCommand(&handle_, code, &length, payload.empty() ? nullptr : payload.data(),
                             static_cast<std::uint32_t>(payload.size()), destination);
    return f ? Bytes(f, f + length) : Bytes{};
  }

 private:
  MsgCodec* handle_ = nullptr;
};

// A field of a packed record, copied: gtest's assertions take references, which a packed field
// cannot give at its unaligned address.
template <class T>
T Value(T field) {
  return field;
}

inline Bytes Hex(const std::string& text) {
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
