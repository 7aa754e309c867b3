/*
 * Moves bytes between a device and a message codec and runs the command exchanges on top. Incoming
 * data goes from the device into buffer_, through Push into the codec's queue, and leaves oldest
 * first, either to a delegate or to a wait looking for it. Commands are built by the codec and
 * written to the device; the send patterns then wait for an acknowledgement and, depending on the
 * pattern, a result or a further message. Polling and waiting share one queue, so what a wait
 * passes over is dispatched or dropped and can't be waited for afterwards.
 */
#include "tlcore/comm/protocol/protocol.h"

#include <algorithm>
#include <chrono>

#include "kmcp/frame.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

constexpr std::size_t kReceiveStep = 8192;
// SendAndWaitData uses these two in place of the caller's ackTimeout and resultTimeout.
constexpr int kDataAckTimeout = 1000;
constexpr int kDataResultTimeout = 3000;
constexpr int kProgressTimeout = 3000;
constexpr int kSensorCount = 255;

std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::uint32_t CodecFamily(std::uint32_t family) {
  return family == 3 ? kmcp::kTamber : family;  // an unidentified device is first framed as Tamber
}

}  // namespace

Protocol::Protocol(std::uint32_t family, IODevice* device, const std::string& name,
                   MillisecondClock clock)
    : device_(device),
      name_(name + "_" + (device ? device->GetName() : std::string())),
      clock_(clock ? std::move(clock) : MillisecondClock(SteadyMilliseconds)),
      buffer_(kReceiveStep) {
  MsgCodecCreate(&codec_, CodecFamily(family));
  MsgCodecSetCountingMode(&codec_, 0);
}

Protocol::~Protocol() { MsgCodecDestroy(&codec_); }

bool Protocol::Push(std::int64_t count) {
  // What the transport dropped before this read goes into the reception statistics.
  const std::uint64_t dropped = device_->DroppedPackets();
  // Only the growth since the last read is counted: with 10 seen and 13 reported, 3 are added. If
  // the device's counter falls back, nothing is added and the lower value becomes the new base.
  if (dropped > droppedSeen_) MsgCodecCountDropped(&codec_, dropped - droppedSeen_);
  droppedSeen_ = dropped;
  return MsgCodecPush(&codec_, buffer_.data(), static_cast<std::uint32_t>(count)) != 0;
}

std::uint64_t Protocol::GetDroppedPackets() const {
  MsgCodec* codec = codec_;
  return MsgCodecDroppedCount(&codec);
}

void Protocol::Poll() {
  // What a wait left queued (a production message in place of data) goes out first.
  std::uint32_t id;
  while (MsgCodecNextId(&codec_, &id)) DispatchOldest(id);
  while (device_->BytesAvailable() > 0) {
    // Grows by one step per turn: with 20000 bytes waiting and an 8192-byte buffer, this turn can
    // read 16384 and the next one takes the rest.
    if (device_->BytesAvailable() > static_cast<std::int64_t>(buffer_.size()))
      buffer_.resize(buffer_.size() + kReceiveStep);
    const std::int64_t n = device_->Read(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
    if (n <= 0) break;  // nothing came although the device said so: leave it for the next poll
    Push(n);
    while (MsgCodecNextId(&codec_, &id)) DispatchOldest(id);
  }
}

// Both switches are read anew for each message, so a change applies from the next one. Muted
// motion still has to be popped, since the callers loop until the queue is empty. With decoding
// on, the same queued frame is dispatched under the decoded id.
void Protocol::DispatchOldest(std::uint32_t id) {
  if (id == kmcp::kMsgMotion) {
    if (!motionEnabled_.load()) {
      MsgCodecPop(&codec_);
      return;
    }
    if (decodeMotion_.load()) id = kmcp::kMsgDecodedMotion;
  }
  Dispatch(id);
}

// Returns false only for an id that neither a case nor HandleMessage takes, and that message is
// popped as well. An override of HandleMessage that returns true must have removed its message, or
// the loops around DispatchOldest would meet it again without end.
bool Protocol::Dispatch(std::uint32_t id) {
  switch (id) {
    case kMsgIdentity:
      // Nobody receives identity replies nobody waits for.
      MsgCodecPop(&codec_);
      return true;
    case kMsgTamberCompass:
      if (productionDelegate_) {
        kmcp::tamber::CompassSample sample{};
        if (MsgCodecDecode(&codec_, id, &sample, sizeof sample, 1) != 0)
          productionDelegate_->OnCompassData(codec_, sample.sensorId, sample.field[0],
                                             sample.field[1], sample.field[2]);
      } else {
        MsgCodecPop(&codec_);
      }
      return true;
    case kmcp::kMsgProduction:
      if (productionMessageDelegate_) {
        kmcp::ShortMessage message{};
        const bool decoded = MsgCodecDecode(&codec_, id, &message, sizeof message, 1) != 0;
        // Record bytes 5, 6, 7: the mark and the code's two bytes.
        if (decoded && message.body[3] == kProductionMark)
          productionMessageDelegate_->OnProductionMessage(kProductionMark << 16 |
                                                          message.body[4] << 8 | message.body[5]);
      } else {
        MsgCodecPop(&codec_);
      }
      return true;
    case kmcp::kMsgMotion:
      if (motionDataDelegate_) {
        std::uint64_t length = 0;
        if (const std::uint8_t* frame = PeekFrame(&length))
          motionDataDelegate_->OnMotionData(codec_, frame, static_cast<std::uint32_t>(length));
      }
      MsgCodecPop(&codec_);
      return true;
    case kmcp::kMsgDecodedMotion:
      if (productionDelegate_) {
        // The first call, with no buffer, only asks for the size; the second decodes and takes the
        // message off the queue. record_ is reused, so the pointer given to the delegate holds
        // this record only until the next decoded motion.
        record_.resize(MsgCodecDecode(&codec_, id, nullptr, 0, 0));
        const bool decoded =
            !record_.empty() && MsgCodecDecode(&codec_, id, record_.data(),
                                               static_cast<std::uint32_t>(record_.size()), 1) != 0;
        if (!decoded)
          MsgCodecPop(&codec_);
        else
          productionDelegate_->OnDecodedMotion(codec_, record_.data());
      } else {
        MsgCodecPop(&codec_);
      }
      return true;
    default:
      if (HandleMessage(id)) return true;
      MsgCodecPop(&codec_);
      return false;
  }
}

bool Protocol::HandleMessage(std::uint32_t) { return false; }

const std::uint8_t* Protocol::SendCommand(std::uint32_t code, std::uint8_t destination) {
  return SendCommandWithPayload(code, nullptr, 0, destination);
}

// The returned frame is what the waits compare sequence numbers with. Null covers both a frame
// that could not be built and a failed write, and SendWithRetries ends on either.
const std::uint8_t* Protocol::SendCommandWithPayload(std::uint32_t code, const void* payload,
                                                     std::uint32_t length,
                                                     std::uint8_t destination) {
  std::uint32_t frameLength = 0;
  const std::uint8_t* frame =
      MsgCodecBuildCommand(&codec_, code, &frameLength, payload, length, destination);
  if (!frame) return nullptr;
  return device_->Write(reinterpret_cast<const char*>(frame), frameLength) ? frame : nullptr;
}

const std::uint8_t* Protocol::ResendLast() {
  std::uint32_t frameLength = 0;
  const std::uint8_t* frame = MsgCodecLastCommand(&codec_, &frameLength);
  if (!frame) return nullptr;
  return device_->Write(reinterpret_cast<const char*>(frame), frameLength) ? frame : nullptr;
}

bool Protocol::PopMessage() { return MsgCodecPop(&codec_) != 0; }

// Leaves the message queued, so the caller still has to pop it. With a null buffer and zero
// capacity it gives the size needed.
std::uint32_t Protocol::Decode(std::uint32_t id, void* out, std::uint32_t capacity) {
  return MsgCodecDecode(&codec_, id, out, capacity, 0);
}

bool Protocol::SwitchFamily(bool tamber) {
  return MsgCodecSwitchFamily(&codec_, tamber ? kmcp::kTamber : kmcp::kLegacy) != 0;
}

void Protocol::SetFrequency(std::uint32_t framesPerSecond) {
  MsgCodecSetFrequency(&codec_, framesPerSecond);
}

// Sensor n lands in rates[n - 1] and the rest of the table stays zero. A first of 0 is taken as 1;
// first 250 with count 10 stops at 255 and fills rates[249] to rates[254]. The loop variable is an
// int, as an 8-bit one would wrap after 255 and never end.
void Protocol::GetReceivingRates(float rates[255], std::uint8_t first, int count) {
  std::fill(rates, rates + kSensorCount, 0.0f);
  const int from = first == 0 ? 1 : first;
  // Never past the table, whatever count is asked for.
  const int last = std::min(from + count - 1, kSensorCount);
  for (int id = from; id <= last; ++id)
    rates[id - 1] = MsgCodecRate(&codec_, static_cast<std::uint8_t>(id), 1);
}

const std::uint8_t* Protocol::PeekFrame(std::uint64_t* length) {
  const std::uint8_t* frame = nullptr;
  std::uint64_t n = 0;
  MsgCodecPeek(&codec_, &frame, &n);
  if (length) *length = n;
  return frame;
}

// ---- Waits -------------------------------------------------------------------------------

int Protocol::WaitUntil(const std::function<bool()>& scan, std::int64_t chunk, int timeout) {
  timeout *= stretch_.answers;
  const std::int64_t start = Now();
  auto elapsed = [&] { return Now() - start; };
  // The answer may already be queued, so the scan comes before any read. Later scans follow each
  // chunk the codec accepts; small chunks let the wait return as soon as the answer is in and
  // leave later bytes in the device.
  if (scan()) return kWaitFound;
  std::vector<char>& buffer = buffer_;
  chunk = std::min<std::int64_t>(chunk, static_cast<std::int64_t>(buffer.size()));
  for (;;) {
    if (device_->BytesAvailable() <= 0) {
      // Only the rest of the time is waited for: with a timeout of 500 stretched by 2 and 700 ms
      // gone, 300 ms are left.
      const auto left = static_cast<int>(std::max<std::int64_t>(0, timeout - elapsed()));
      if (!device_->WaitForReadyRead(left))
        return device_->HasNoTimeoutError() ? kWaitFailed : kWaitTimedOut;
    }
    do {
      const std::int64_t n = device_->Read(buffer.data(), chunk);
      if (n < 0) return kWaitFailed;
      if (n > 0 && Push(n) && scan()) return kWaitFound;
    } while (device_->BytesAvailable() > 0 && elapsed() < timeout);
    // The time ran out while bytes kept coming (a streaming hub): a time-out like any other.
    if (elapsed() >= timeout) return kWaitTimedOut;
  }
}

// Other kinds are dispatched as they pass. A message of the right kind but with another sequence
// number is already off the queue after the decode and is dropped. The caller's record is written
// only on a match.
int Protocol::WaitShortMessage(std::uint32_t kind, const std::uint8_t* sent,
                               kmcp::ShortMessage* record, int timeout) {
  return WaitUntil(
      [&] {
        std::uint32_t id;
        while (MsgCodecNextId(&codec_, &id)) {
          if (id != kind) {
            DispatchOldest(id);
            continue;
          }
          kmcp::ShortMessage got{};
          MsgCodecDecode(&codec_, id, &got, sizeof got, 1);
          if (got.sequence != sent[kmcp::kSequenceOffset]) continue;  // another command's
          *record = got;
          return true;
        }
        return false;
      },
      kShortReadSize, timeout);
}

int Protocol::WaitAck(const std::uint8_t* sent, kmcp::ShortMessage* ack, int timeout) {
  return WaitShortMessage(kmcp::kMsgAck, sent, ack, timeout);
}

int Protocol::WaitResult(const std::uint8_t* sent, kmcp::ShortMessage* result, int timeout) {
  return WaitShortMessage(kmcp::kMsgResult, sent, result, timeout);
}

// id carries the wanted id in and the found one out, since a production message with the same
// sequence number also ends the wait. The match stays at the head of the queue for the caller to
// take; a candidate with another number is dispatched, not dropped as in WaitShortMessage.
int Protocol::WaitMessage(const std::uint8_t* sent, std::uint32_t* id, int timeout) {
  const std::uint32_t wanted = *id;
  return WaitUntil(
      [&] {
        std::uint32_t queued;
        while (MsgCodecNextId(&codec_, &queued)) {
          const std::uint8_t* frame = PeekFrame();
          const bool candidate = queued == wanted || queued == kmcp::kMsgProduction;
          if (candidate && frame[kmcp::kSequenceOffset] == sent[kmcp::kSequenceOffset]) {
            *id = queued;
            return true;
          }
          DispatchOldest(queued);
        }
        return false;
      },
      kMessageReadSize, timeout);
}

int Protocol::WaitAnyMessage(std::uint32_t* id, int timeout) {
  return WaitUntil([&] { return MsgCodecNextId(&codec_, id) != 0; }, kShortReadSize, timeout);
}

// Hands messages to take instead of dispatching them, and take has to remove each one or the inner
// loop never ends. False means that waiting for bytes failed before anything was read; a read
// error or time used up inside the loop still gives true.
bool Protocol::Listen(int durationMs, const std::function<void(std::uint32_t id)>& take) {
  durationMs *= stretch_.listening;
  const std::int64_t start = Now();
  bool readSome = false;
  for (;;) {
    const std::int64_t left = durationMs - (Now() - start);
    if (left <= 0) break;
    if (device_->BytesAvailable() <= 0 && !device_->WaitForReadyRead(static_cast<int>(left))) {
      if (!readSome) return false;
      break;
    }
    const std::int64_t n = device_->Read(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
    if (n < 0) break;
    if (n == 0) continue;
    readSome = true;
    Push(n);
    std::uint32_t id;
    while (MsgCodecNextId(&codec_, &id)) take(id);
  }
  return true;
}

// ---- Send patterns -----------------------------------------------------------------------

bool Protocol::IsDone(const kmcp::ShortMessage& r) {
  // All three code bytes have to be zero, so 0, 0, 5 is not done.
  return r.body[3] == 0 && r.body[4] == 0 && r.body[5] == 0;
}
// The third byte is ignored: 1, 7, 0 passes too, and a caller to whom that differs has to test for
// it first.
bool Protocol::AnnouncesData(const kmcp::ShortMessage& r) {
  return r.body[3] == 1 && r.body[4] == 7;
}
bool Protocol::IsTwoStep(const kmcp::ShortMessage& r) { return r.body[3] == 1 && r.body[4] == 1; }

int Protocol::SendWithRetries(std::uint32_t code, const void* payload, std::uint32_t length,
                              std::uint8_t destination, std::uint32_t retries,
                              const Exchange& exchange) {
  int result = kSendTimedOut;
  // retries counts the sends after the first, so 3 allows four. The 64-bit counter keeps the
  // condition from holding forever when retries is the largest 32-bit value. When the attempts run
  // out, the caller gets the outcome of the last one.
  for (std::uint64_t attempt = 0; attempt <= retries; ++attempt) {
    const std::uint8_t* sent =
        attempt == 0 ? SendCommandWithPayload(code, payload, length, destination) : ResendLast();
    if (!sent) return kSendIoFailure;
    const Attempt outcome = exchange(sent);
    if (!outcome.retry) return outcome.result;
    result = outcome.result;
  }
  return result;
}

// A device failure ends the exchange, while a time-out allows another send. It is for waits that
// found nothing: kWaitFound would come out as a time-out.
Protocol::Attempt Protocol::AfterWait(int wait) {
  return wait == kWaitFailed ? Attempt::End(kSendIoFailure) : Attempt::Retry(kSendTimedOut);
}

bool Protocol::AwaitAcceptance(const std::uint8_t* sent, int timeout, Attempt* ended) {
  kmcp::ShortMessage ack{};
  const int wait = WaitAck(sent, &ack, timeout);
  if (wait != kWaitFound) {
    *ended = AfterWait(wait);
    return false;
  }
  if (ack.body[5] != 0) {  // refused
    *ended = Attempt::Retry(kSendRefused);
    return false;
  }
  return true;
}

bool Protocol::AwaitResult(const std::uint8_t* sent, int timeout, kmcp::ShortMessage* result,
                           Attempt* ended) {
  const int wait = WaitResult(sent, result, timeout);
  if (wait != kWaitFound) *ended = AfterWait(wait);
  return wait == kWaitFound;
}

bool Protocol::AwaitAnswer(const std::uint8_t* sent, int ackTimeout, int resultTimeout,
                           kmcp::ShortMessage* result, Attempt* ended) {
  // The order matters: while waiting for the acknowledgement, WaitAck would dispatch a result that
  // came early, and AwaitResult could no longer find it.
  return AwaitAcceptance(sent, ackTimeout, ended) &&
         AwaitResult(sent, resultTimeout, result, ended);
}

bool Protocol::AwaitMessage(const std::uint8_t* sent, std::uint32_t* id, int timeout,
                            Attempt* ended) {
  const int wait = WaitMessage(sent, id, timeout);
  if (wait != kWaitFound) *ended = AfterWait(wait);
  return wait == kWaitFound;
}

int Protocol::SendAndWaitReply(std::uint32_t code, const void* payload, std::uint32_t length,
                               std::uint8_t destination, const SendOptions& options) {
  return SendWithRetries(
      code, payload, length, destination, options.retries, [&](const std::uint8_t* sent) {
        Attempt ended{};
        kmcp::ShortMessage result{};
        if (!AwaitAnswer(sent, static_cast<int>(options.ackTimeout),
                         static_cast<int>(options.resultTimeout), &result, &ended))
          return ended;
        return IsDone(result) ? Attempt::End(kSendDone) : Attempt::Retry(kSendFailed);
      });
}

int Protocol::SendAndWaitProgress(std::uint32_t code, const void* payload, std::uint32_t length,
                                  std::uint8_t destination, const SendOptions& options) {
  return SendWithRetries(
      code, payload, length, destination, options.retries, [&](const std::uint8_t* sent) {
        Attempt ended{};
        std::uint32_t id = kMsgProgress;
        if (!AwaitAcceptance(sent, static_cast<int>(options.ackTimeout), &ended) ||
            !AwaitMessage(sent, &id, kProgressTimeout, &ended))
          return ended;
        // The id isn't checked, so a production message with this sequence number also counts as
        // progress. Either one is popped so that the wait for the result doesn't meet it.
        MsgCodecPop(&codec_);
        kmcp::ShortMessage result{};
        if (!AwaitResult(sent, static_cast<int>(options.resultTimeout), &result, &ended))
          return ended;
        return IsDone(result) ? Attempt::End(kSendDone) : Attempt::Retry(kSendFailed);
      });
}

int Protocol::SendAndWaitData(std::uint32_t code, const void* payload, std::uint32_t length,
                              std::uint8_t destination, const SendOptions& options) {
  return SendWithRetries(
      code, payload, length, destination, options.retries, [&](const std::uint8_t* sent) {
        Attempt ended{};
        kmcp::ShortMessage result{};
        if (!AwaitAnswer(sent, kDataAckTimeout, kDataResultTimeout, &result, &ended)) return ended;
        if (IsDone(result)) return Attempt::End(kSendDone);
        if (!AnnouncesData(result)) return Attempt::Retry(kSendFailed);
        std::uint32_t id = kMsgDataReady;
        if (!AwaitMessage(sent, &id, static_cast<int>(options.messageTimeout), &ended))
          return ended;
        MsgCodecPop(&codec_);
        return Attempt::End(kSendDone);
      });
}

int Protocol::SendAndWaitMessage(std::uint32_t code, std::uint32_t expectedId,
                                 std::uint8_t destination, const SendOptions& options) {
  return SendWithRetries(
      code, nullptr, 0, destination, options.retries, [&](const std::uint8_t* sent) {
        Attempt ended{};
        std::uint32_t id = expectedId;
        if (!AwaitAcceptance(sent, static_cast<int>(options.ackTimeout), &ended) ||
            !AwaitMessage(sent, &id, static_cast<int>(options.messageTimeout), &ended))
          return ended;
        // Nothing is popped here: the message, expected or production, is left at the head of the
        // queue for the caller to read or drop.
        return Attempt::End(id == expectedId ? kSendDone : kSendProduction);
      });
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
