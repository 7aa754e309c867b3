// The family decoders: each family's MsgParser turns the oldest queued frame into a fixed record
// for the message id its caller asks for. The queue of received messages is the parser's base, so
// that a family switch hands it on whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "kmcp/msg_codec.h"
#include "message_queue.h"
#include "record_io.h"

namespace kmcp {

struct DecodeContext {
  // The program's four bytes of the hub firmware update key, when set.
  std::optional<std::uint32_t> updateKeyBytes;
};

// Writes the record of one message id from a frame; false when the frame gives no record.
using DecodeFunction = bool (*)(const FrameView& frame, RecordWriter& out,
                                const DecodeContext& context);

struct Decoder {
  std::uint32_t id;
  DecodeFunction decode;  // null: the id is known but has no record
};

// A family's own decoders: a table and, for a family that extends another, the other's table.
struct DecoderTables {
  const Decoder* own;
  std::size_t ownCount;
  const Decoder* inherited = nullptr;
  std::size_t inheritedCount = 0;
};

template <std::size_t N>
constexpr DecoderTables TablesOf(const Decoder (&own)[N]) {
  return {own, N};
}
template <std::size_t N, std::size_t M>
constexpr DecoderTables TablesOf(const Decoder (&own)[N], const Decoder (&inherited)[M]) {
  return {own, N, inherited, M};
}

class MsgParserBase : public MessageQueue {
 public:
  explicit MsgParserBase(DecoderTables tables) : tables_(tables) {}
  virtual ~MsgParserBase() = default;

  // The record size with a null output or a capacity of 0; else the size written, or 0 when the
  // capacity is too small. An id the family does not know prints a line and gives 0.
  std::uint32_t Decode(std::uint32_t id, const std::uint8_t* frame, std::uint64_t length, void* out,
                       std::uint32_t capacity) const;

  DecodeContext& context() { return context_; }

 private:
  // The family's own decoder of an id, found before the ones every family shares; null if none.
  const Decoder* FindFamilyDecoder(std::uint32_t id) const;

  DecoderTables tables_;
  DecodeContext context_;
};

// The parser of a family, or null for an unknown family.
std::unique_ptr<MsgParserBase> CreateMsgParser(std::uint32_t family);
std::unique_ptr<MsgParserBase> CreateLegacyParser();
std::unique_ptr<MsgParserBase> CreateTamberParser();
std::unique_ptr<MsgParserBase> CreateDrivaraParser();
std::unique_ptr<MsgParserBase> CreateWirelessParser();
std::unique_ptr<MsgParserBase> CreateWiredParser();

// Decoders several families share.
bool DecodeRadioChannel(const FrameView& frame, RecordWriter& out, const DecodeContext&);
bool DecodeDecodedMotion(const FrameView& frame, RecordWriter& out, const DecodeContext&);
// A list of one count and then `count` bytes: the ids (or other bytes) of a reply from byte 7.
bool DecodeByteList(const FrameView& frame, RecordWriter& out, const DecodeContext&);

}  // namespace kmcp
