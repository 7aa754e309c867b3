// MsgCodec: the per-link handle of the codec. Raw bytes go in, in chunks of any size; checked
// frames come out as a queue of messages, each named by its message id, decoded on request by
// the decoder of the link's device family; command frames are built from the command table.
// The handle also counts what each sensor sent (frames received, frames lost to sequence gaps,
// receiving rate) and the packets the link's transport dropped before they were read.
//
//   MsgCodec* codec = nullptr;
//   MsgCodecCreate(&codec, kmcp::kDrivara);
//   MsgCodecPush(&codec, bytes, n);
//   std::uint32_t id;
//   while (MsgCodecNextId(&codec, &id)) { ...MsgCodecDecode(&codec, id, &record, size, 1)... }
//   MsgCodecDestroy(&codec);
//
// Every operation takes the address of the caller's handle pointer. A handle is used by one
// thread at a time; only the statistics reads (MsgCodecReceivedCount, MsgCodecRate) may run on
// another thread while the owner counts frames.
#pragma once

#include <cstdint>
#include <functional>

namespace kmcp {

enum DeviceFamily : std::uint32_t {
  kLegacy = 0,
  kTamber = 1,
  kDrivara = 2,
  kL2Wireless = 3,
  kL2Wired = 4,
};

// The clock of the reception statistics, in microseconds; it never returns 0 (a timer at 0 has
// not started).
using MicrosecondClock = std::function<std::uint64_t()>;

}  // namespace kmcp

struct MsgCodec;

// 1 after creating a handle of the family into *handle; 0 when *handle is already set, the
// family is unknown or memory runs out (then *handle stays or becomes null).
int MsgCodecCreate(MsgCodec** handle, std::uint32_t family);
// Frees the handle; a null handle is ignored. The caller drops its pointer.
void MsgCodecDestroy(MsgCodec** handle);
// Moves the received bytes, the queued messages and the command buffer with its sequence number
// to the decoder and command generator of another family; 1 on success.
int MsgCodecSwitchFamily(MsgCodec** handle, std::uint32_t family);

// Appends bytes and splits frames; 1 when this call queued at least one new message.
int MsgCodecPush(MsgCodec** handle, const void* bytes, std::uint32_t length);
// 1 and the id of the oldest queued message; 0 when none is queued.
int MsgCodecNextId(MsgCodec** handle, std::uint32_t* id);
// 1 and the oldest message's frame, valid until the next push or pop; 0 and null when none.
int MsgCodecPeek(MsgCodec** handle, const std::uint8_t** frame, std::uint64_t* length);
// The family decoder's record for `id` made from the oldest queued frame: with a null `out` or a
// zero capacity the size it needs, else the size written, or 0 when the capacity is too small,
// the id is unknown to the family or nothing is queued. A non-zero `pop` pops the message after.
std::uint32_t MsgCodecDecode(MsgCodec** handle, std::uint32_t id, void* out, std::uint32_t capacity,
                             int pop);
// Removes the oldest message and every byte in front of it; 1, or 0 when none is queued.
int MsgCodecPop(MsgCodec** handle);

// Builds a command frame in the handle's buffer (reused by the next build) from a command code
// (see commands.h); null when the family cannot build the row's frame type or the payload does
// not fit the frame.
const std::uint8_t* MsgCodecBuildCommand(MsgCodec** handle, std::uint32_t code,
                                         std::uint32_t* length, const void* payload,
                                         std::uint32_t payloadLength, std::uint8_t destination);
// The last built frame again, for a resend under the same sequence number; null when none.
const std::uint8_t* MsgCodecLastCommand(MsgCodec** handle, std::uint32_t* length);

// Counts the oldest message in its sensor's statistics when it is a motion frame (type 9 or 18).
void MsgCodecCountFrame(MsgCodec** handle);
std::uint32_t MsgCodecReceivedCount(MsgCodec** handle, std::uint8_t sensorId);
std::uint32_t MsgCodecLostCount(MsgCodec** handle, std::uint8_t sensorId);
// The sensor's receiving rate: received frames against the expected frequency since the last
// query, or against received plus lost; `reset` clears both counters afterwards.
float MsgCodecRate(MsgCodec** handle, std::uint8_t sensorId, int reset);
// Packets of the link that its transport dropped unread (a flood it could not hold), counted by
// the link's reader; the count may be read on another thread.
void MsgCodecCountDropped(MsgCodec** handle, std::uint64_t packets);
std::uint64_t MsgCodecDroppedCount(MsgCodec** handle);
void MsgCodecResetStatistics(MsgCodec** handle);
// 1 (the default) counts lost frames always; 0 only until a sensor's first rate query.
int MsgCodecSetCountingMode(MsgCodec** handle, std::uint32_t mode);
// Frames a second each sensor should send; 0xFFFFFFFF leaves it unset.
int MsgCodecSetFrequency(MsgCodec** handle, std::uint32_t framesPerSecond);
// The clock of the rate computation (the system clock by default).
int MsgCodecSetClock(MsgCodec** handle, kmcp::MicrosecondClock clock);

// The four bytes that the hub firmware update key takes from the program (record bytes 0, 2, 4
// and 6 from the low byte up). Without them the key reply decodes to no record.
int MsgCodecSetUpdateKeyBytes(MsgCodec** handle, std::uint32_t bytes);
int MsgCodecClearUpdateKeyBytes(MsgCodec** handle);
