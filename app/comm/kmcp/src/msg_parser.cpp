/*
 * Finds the decoder for a message id and runs it to turn a frame into a fixed record. A lookup
 * goes through the family's own table, then the table it inherits, then the common one, and the
 * first match wins. Decode runs the chosen function twice, first to measure and then to write, so
 * a decoder must put out the same amount both times and keep no state between calls. The factory
 * picks the parser for a family, and the decoders at the end are shared through the header.
 */
#include "msg_parser.h"

#include <cstdio>
#include <iterator>
#include <limits>

#include "kmcp/frame.h"
#include "kmcp/records.h"

namespace kmcp {
namespace {

bool DecodeRaw(const FrameView& frame, RecordWriter& out, const DecodeContext&) {
  out.PutBytes(frame.bytes(), frame.length());
  return true;
}

bool DecodeHead(const FrameView& frame, RecordWriter& out, const DecodeContext&) {
  out.Put(MessageHead{frame.u8(kSourceOffset), frame.u8(kSequenceOffset)});
  return true;
}

bool DecodeShortMessage(const FrameView& frame, RecordWriter& out, const DecodeContext&) {
  ShortMessage m{frame.u8(kSourceOffset), frame.u8(kSequenceOffset), {}};
  // The body is bytes 5 to 10; byte 4 is left out of the record.
  for (int i = 0; i < 6; ++i) m.body[i] = frame.u8(5 + static_cast<std::size_t>(i));
  out.Put(m);
  return true;
}

constexpr Decoder kCommonDecoders[] = {
    {kMsgRaw, DecodeRaw},
    {kMsgCommandEcho, DecodeHead},
    {kMsgAck, DecodeShortMessage},
    {kMsgResult, DecodeShortMessage},
    {kMsgProduction, DecodeShortMessage},
    {kMsgDecodedMotion, DecodeDecodedMotion},
};

const Decoder* FindIn(const Decoder* table, std::size_t count, std::uint32_t id) {
  for (std::size_t i = 0; i < count; ++i)
    if (table[i].id == id) return &table[i];
  return nullptr;
}

}  // namespace

const Decoder* MsgParserBase::FindFamilyDecoder(std::uint32_t id) const {
  // An entry found here ends the search even if its decode is null, so a family can use one to
  // switch off a common decoder.
  if (const Decoder* d = FindIn(tables_.own, tables_.ownCount, id)) return d;
  return FindIn(tables_.inherited, tables_.inheritedCount, id);
}

std::uint32_t MsgParserBase::Decode(std::uint32_t id, const std::uint8_t* frame,
                                    std::uint64_t length, void* out, std::uint32_t capacity) const {
  const Decoder* decoder = FindFamilyDecoder(id);
  if (!decoder) decoder = FindIn(kCommonDecoders, std::size(kCommonDecoders), id);
  if (!decoder) {
    std::printf("Unknown message 0x%.8x\r\n", id);
    return 0;
  }
  if (!decoder->decode || !frame) return 0;
  const FrameView view(frame, static_cast<std::size_t>(length));
  // With a null output the writer just adds up sizes, so the capacity is checked before a byte of
  // the caller's buffer is touched.
  RecordWriter measure(nullptr);
  if (!decoder->decode(view, measure, context_)) return 0;
  if (measure.size() > std::numeric_limits<std::uint32_t>::max()) return 0;
  const auto size = static_cast<std::uint32_t>(measure.size());
  if (!out || capacity == 0) return size;
  if (capacity < size) return 0;
  RecordWriter writer(static_cast<std::uint8_t*>(out));
  decoder->decode(view, writer, context_);
  return size;
}

std::unique_ptr<MsgParserBase> CreateMsgParser(std::uint32_t family) {
  switch (family) {
    case kLegacy:
      return CreateLegacyParser();
    case kTamber:
      return CreateTamberParser();
    case kDrivara:
      return CreateDrivaraParser();
    case kL2Wireless:
      return CreateWirelessParser();
    case kL2Wired:
      return CreateWiredParser();
    default:
      return nullptr;
  }
}

bool DecodeRadioChannel(const FrameView& frame, RecordWriter& out, const DecodeContext&) {
  // Byte 7 is an offset from 2400: 26 gives 2426, and the range is 2400 to 2655.
  out.Put(RadioChannel{2400u + frame.u8(7)});
  return true;
}

bool DecodeDecodedMotion(const FrameView& frame, RecordWriter& out, const DecodeContext&) {
  DecodedMotion motion{};
  motion.sensorId = frame.u8(kSourceOffset);
  motion.sequence = frame.u8(kSequenceOffset);
  // A motion payload holds two samples, and BuildType9Frame refuses a record with another count.
  motion.sampleCount = 2;
  std::uint8_t payload[kMotionPayloadLength];
  for (std::size_t i = 0; i < sizeof payload; ++i) payload[i] = frame.u8(4 + i);
  MotionSample a, b;
  UnpackMotionPayload(payload, &a, &b);
  motion.samples[0] = a;
  motion.samples[1] = b;
  out.Put(motion);
  return true;
}

bool DecodeByteList(const FrameView& frame, RecordWriter& out, const DecodeContext&) {
  // The count comes from the frame's real length, not its length byte: 7 bytes in front and 2
  // behind are taken off, so a 12-byte frame gives 3 entries, bytes 7 to 9.
  const std::size_t n = frame.EntryCount(static_cast<long>(frame.length()) - 9, 7, 1, 1);
  out.Put(ListHeader{n});
  for (std::size_t i = 0; i < n; ++i) out.Put(frame.u8(7 + i));
  return true;
}

}  // namespace kmcp
