/*
 * Gives callers a C-style handle over one link's parser, command generator and reception
 * statistics. Received bytes are pushed into the parser's queue, and the oldest message is then
 * inspected, counted, decoded and popped, in that order, because counting and decoding both work
 * on the front of the queue. Commands take a separate path through the generator. Parser and
 * generator depend on the family and are replaced together on a switch, while the statistics
 * belong to the handle and carry on. A null or empty handle gives 0 or null, or does nothing.
 */
#include "kmcp/msg_codec.h"

#include <new>

#include "command_generator.h"
#include "kmcp/frame.h"
#include "msg_parser.h"
#include "reception_statistics.h"

struct MsgCodec {
  // Parser and generator are both non-null in a codec that a caller holds: creation and family
  // switch refuse to go on without the pair, so the other functions use them unchecked.
  std::unique_ptr<kmcp::MsgParserBase> parser;
  std::unique_ptr<kmcp::CmdGeneratorBase> generator;
  kmcp::ReceptionStatistics statistics;
};

namespace {

// Null both for a null handle and for a handle that points to no codec, so one test covers both.
MsgCodec* Codec(MsgCodec** handle) { return handle ? *handle : nullptr; }

}  // namespace

int MsgCodecCreate(MsgCodec** handle, std::uint32_t family) {
  // The caller must set *handle to null first: a handle already in use is refused, so that its
  // codec is not overwritten and leaked.
  if (!handle || *handle) return 0;
  auto* codec = new (std::nothrow) MsgCodec;
  if (!codec) return 0;
  codec->parser = kmcp::CreateMsgParser(family);
  codec->generator = kmcp::CreateCommandGenerator(family);
  // An unknown family ends here; *handle is written only after this test and so stays null on
  // failure.
  if (!codec->parser || !codec->generator) {
    delete codec;
    return 0;
  }
  *handle = codec;
  return 1;
}

void MsgCodecDestroy(MsgCodec** handle) {
  if (!handle) return;
  delete *handle;
  *handle = nullptr;
}

// Replaces the family-dependent halves without losing queued messages, unread bytes or the update
// key bytes.
int MsgCodecSwitchFamily(MsgCodec** handle, std::uint32_t family) {
  MsgCodec* codec = Codec(handle);
  if (!codec) return 0;
  std::unique_ptr<kmcp::MsgParserBase> parser = kmcp::CreateMsgParser(family);
  std::unique_ptr<kmcp::CmdGeneratorBase> generator = kmcp::CreateCommandGenerator(family);
  // Both new objects must exist before anything is moved, so a failed switch leaves the codec as
  // it was.
  if (!parser || !generator) return 0;
  // Only the queue base is moved; the new parser keeps its own decoder tables. Records hold
  // offsets into the buffer rather than pointers, so they stay valid. The old parser is left with
  // an emptied buffer, and must be replaced below before anything else uses it.
  static_cast<kmcp::MessageQueue&>(*parser) = std::move(*codec->parser);
  parser->context() = codec->parser->context();
  generator->TakeOver(*codec->generator);
  codec->parser = std::move(parser);
  codec->generator = std::move(generator);
  return 1;
}

// A result of 0 is not always an error: it also means that the bytes completed no new message.
// Null bytes are accepted with a length of 0.
int MsgCodecPush(MsgCodec** handle, const void* bytes, std::uint32_t length) {
  MsgCodec* codec = Codec(handle);
  if (!codec || (!bytes && length)) return 0;
  return codec->parser->Push(static_cast<const std::uint8_t*>(bytes), length) ? 1 : 0;
}

int MsgCodecNextId(MsgCodec** handle, std::uint32_t* id) {
  MsgCodec* codec = Codec(handle);
  const kmcp::MessageRecord* front = codec ? codec->parser->Front() : nullptr;
  if (!front || !id) return 0;
  *id = front->id;
  return 1;
}

int MsgCodecPeek(MsgCodec** handle, const std::uint8_t** frame, std::uint64_t* length) {
  MsgCodec* codec = Codec(handle);
  const kmcp::MessageRecord* front = codec ? codec->parser->Front() : nullptr;
  // The frame pointer is cleared when nothing is queued, even though the call then returns 0.
  if (frame) *frame = front ? codec->parser->FrameOf(*front) : nullptr;
  if (!front || !frame || !length) return 0;
  *length = front->length;
  return 1;
}

// Decodes the oldest message as the id the caller passes, which is not compared with the message's
// own id.
std::uint32_t MsgCodecDecode(MsgCodec** handle, std::uint32_t id, void* out, std::uint32_t capacity,
                             int pop) {
  MsgCodec* codec = Codec(handle);
  const kmcp::MessageRecord* front = codec ? codec->parser->Front() : nullptr;
  if (!front) return 0;
  const std::uint32_t size =
      codec->parser->Decode(id, codec->parser->FrameOf(*front), front->length, out, capacity);
  // The message goes whatever Decode returned, so a caller that first asks for the size, or may
  // retry with a larger buffer, must pass 0 for pop until the record is written.
  if (pop) codec->parser->Pop();
  return size;
}

int MsgCodecPop(MsgCodec** handle) {
  MsgCodec* codec = Codec(handle);
  return codec && codec->parser->Pop() ? 1 : 0;
}

const std::uint8_t* MsgCodecBuildCommand(MsgCodec** handle, std::uint32_t code,
                                         std::uint32_t* length, const void* payload,
                                         std::uint32_t payloadLength, std::uint8_t destination) {
  MsgCodec* codec = Codec(handle);
  if (!codec) return nullptr;
  return codec->generator->Build(code, length, payload, payloadLength, destination);
}

// Without a codec, *length is left untouched.
const std::uint8_t* MsgCodecLastCommand(MsgCodec** handle, std::uint32_t* length) {
  MsgCodec* codec = Codec(handle);
  return codec ? codec->generator->Last(length) : nullptr;
}

void MsgCodecCountFrame(MsgCodec** handle) {
  MsgCodec* codec = Codec(handle);
  const kmcp::MessageRecord* front = codec ? codec->parser->Front() : nullptr;
  // Just the two motion messages are counted. The message stays queued, so this must be called
  // once per message and before its pop; a second call would count a repeated sequence number.
  if (!front || (front->id != kmcp::kMsgMotion && front->id != kmcp::kMsgCompactMotion)) return;
  const std::uint8_t* frame = codec->parser->FrameOf(*front);
  codec->statistics.Count(frame[kmcp::kSourceOffset], frame[kmcp::kSequenceOffset]);
}

std::uint32_t MsgCodecReceivedCount(MsgCodec** handle, std::uint8_t sensorId) {
  MsgCodec* codec = Codec(handle);
  return codec ? codec->statistics.Received(sensorId) : 0;
}

std::uint32_t MsgCodecLostCount(MsgCodec** handle, std::uint8_t sensorId) {
  MsgCodec* codec = Codec(handle);
  return codec ? codec->statistics.Lost(sensorId) : 0;
}

float MsgCodecRate(MsgCodec** handle, std::uint8_t sensorId, int reset) {
  MsgCodec* codec = Codec(handle);
  return codec ? codec->statistics.Rate(sensorId, reset != 0) : 0.0f;
}

void MsgCodecCountDropped(MsgCodec** handle, std::uint64_t packets) {
  if (MsgCodec* codec = Codec(handle)) codec->statistics.CountDropped(packets);
}

std::uint64_t MsgCodecDroppedCount(MsgCodec** handle) {
  MsgCodec* codec = Codec(handle);
  return codec ? codec->statistics.Dropped() : 0;
}

void MsgCodecResetStatistics(MsgCodec** handle) {
  if (MsgCodec* codec = Codec(handle)) codec->statistics.Reset();
}

int MsgCodecSetCountingMode(MsgCodec** handle, std::uint32_t mode) {
  MsgCodec* codec = Codec(handle);
  if (!codec) return 0;
  codec->statistics.SetCountingMode(mode);
  return 1;
}

int MsgCodecSetFrequency(MsgCodec** handle, std::uint32_t framesPerSecond) {
  MsgCodec* codec = Codec(handle);
  if (!codec) return 0;
  codec->statistics.SetExpectedFrequency(framesPerSecond);
  return 1;
}

int MsgCodecSetClock(MsgCodec** handle, kmcp::MicrosecondClock clock) {
  MsgCodec* codec = Codec(handle);
  if (!codec) return 0;
  codec->statistics.SetClock(std::move(clock));
  return 1;
}

int MsgCodecSetUpdateKeyBytes(MsgCodec** handle, std::uint32_t bytes) {
  MsgCodec* codec = Codec(handle);
  if (!codec) return 0;
  // The value is optional, so setting 0 differs from clearing it.
  codec->parser->context().updateKeyBytes = bytes;
  return 1;
}

int MsgCodecClearUpdateKeyBytes(MsgCodec** handle) {
  MsgCodec* codec = Codec(handle);
  if (!codec) return 0;
  codec->parser->context().updateKeyBytes.reset();
  return 1;
}
