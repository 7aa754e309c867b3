// A codec handle of the device link for tests: freed with the object, commands built into byte
// vectors, records decoded into byte vectors. Header only: the test programs that use it link
// the codec.
#pragma once

#include <cstdint>
#include <vector>

#include "kmcp/msg_codec.h"

namespace kmcptest {

using Bytes = std::vector<std::uint8_t>;

class CodecHandle {
 public:
  explicit CodecHandle(std::uint32_t family) { MsgCodecCreate(&handle_, family); }
  ~CodecHandle() { MsgCodecDestroy(&handle_); }
  CodecHandle(const CodecHandle&) = delete;
  CodecHandle& operator=(const CodecHandle&) = delete;

  MsgCodec** handle() { return &handle_; }

  int Push(const Bytes& bytes) {
    return MsgCodecPush(&handle_, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  // The command's frame, or nothing when the codec builds none.
  Bytes Build(std::uint32_t code, const Bytes& payload = {}, std::uint8_t destination = 0) {
    std::uint32_t length = 0;
    const std::uint8_t* f =
        MsgCodecBuildCommand(&handle_, code, &length, payload.empty() ? nullptr : payload.data(),
                             static_cast<std::uint32_t>(payload.size()), destination);
    return f ? Bytes(f, f + length) : Bytes{};
  }
  // The record of the oldest message, sized by a first call, without popping it.
  Bytes Decode(std::uint32_t id) {
    const std::uint32_t size = MsgCodecDecode(&handle_, id, nullptr, 0, 0);
    Bytes record(size);
    if (size) MsgCodecDecode(&handle_, id, record.data(), size, 0);
    return record;
  }

 private:
  MsgCodec* handle_ = nullptr;
};

// The record a family's decoder makes of one frame.
inline Bytes DecodeFrame(const Bytes& frame, std::uint32_t id, std::uint32_t family) {
  CodecHandle codec(family);
  codec.Push(frame);
  return codec.Decode(id);
}

}  // namespace kmcptest
