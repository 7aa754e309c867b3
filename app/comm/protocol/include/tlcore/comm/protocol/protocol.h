// The message session of one device link. It owns the link's codec, reads the transport, hands
// every complete message to a delegate (or to its family subclass), and offers the send-and-wait
// primitives every device command is built on: send a command, wait for its acknowledgement
// (matched by sequence number), for its result and, where the command answers with data, for
// the data message. Motion frames that arrive while a command waits keep reaching their
// delegate.
//
//   LegacyProtocol protocol(&device);          // a family protocol over an open transport
//   protocol.SetMotionDataDelegate(&helper);
//   protocol.Poll();                           // between commands: read and dispatch
//   int r = protocol.SendAndWaitReply(kmcp::kCmdSleep, nullptr, 0, 0, SendOptions());
//
// Threads: one thread (the owning helper's I/O thread) constructs, polls, sends and destroys a
// Protocol; the delegates are called on it with no lock held. The motion switches and the
// transmitting flag are atomics, so other threads may read or set them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kmcp/msg_codec.h"
#include "kmcp/records.h"
#include "tlcore/comm/io/io_device.h"

namespace tlcore {
namespace comm {
namespace internal {

// Retries, then the acknowledgement, result and data-message time-outs in milliseconds.
struct SendOptions {
  std::uint32_t retries = 3;
  std::uint32_t ackTimeout = 500;
  std::uint32_t resultTimeout = 500;
  std::uint32_t messageTimeout = 500;
};

// What a command came to.
enum SendResult : int {
  kSendDone = 0,
  kSendRefused = 1,      // negative acknowledgement on the last attempt
  kSendFailed = 2,       // the result reported a failure on the last attempt
  kSendTimedOut = 3,     // no answer in time on the last attempt
  kSendIoFailure = 4,    // write or read failure, or no frame could be built
  kSendProduction = 5,   // a production message came instead of the data
  kSendDataReplied = 6,  // the device answered with data (result 1, 7)
};

// What a wait came to.
enum WaitResult : int { kWaitFound = 0, kWaitTimedOut = 1, kWaitFailed = -1 };

// Monotonic milliseconds; tests give a clock they move by hand.
using MillisecondClock = std::function<std::int64_t()>;

// How many times longer than its bound a wait may take: the waits for an answer (acknowledgement,
// result, data or any message) and the listening windows (the collection of a suit's sensors).
// 1 in the product; tests on a busy machine give a simulated device's late answer, and a starved
// stream, the time they need.
struct WaitStretch {
  int answers = 1;
  int listening = 1;
};

// Message ids the protocols wait for or dispatch, beyond the frame types of kmcp/frame.h.
constexpr std::uint32_t kMsgIdentity = 0x04150000;
constexpr std::uint32_t kMsgProgress = 0x04070000;
constexpr std::uint32_t kMsgDataReady = 0x047B0000;
constexpr std::uint32_t kMsgTamberCompass = 0x04210000;
constexpr std::uint32_t kProductionMark = 0x31;  // '1': a production message for the delegate

class Protocol {
 public:
  // Receives raw 37-byte motion frames, still queued in the codec (which it may count or decode).
  class IMotionDataDelegate {
   public:
    virtual ~IMotionDataDelegate() = default;
    virtual void OnMotionData(MsgCodec*& codec, const std::uint8_t* frame,
                              std::uint32_t length) = 0;
  };
  // Receives the code (0x31xxyy) of production messages marked '1'.
  class IDelegate {
   public:
    virtual ~IDelegate() = default;
    virtual void OnProductionMessage(std::uint32_t /*code*/) {}
  };
  // Receives compass samples and, when motion is decoded, decoded motion records.
  class IProductionDelegate {
   public:
    virtual ~IProductionDelegate() = default;
    virtual void OnCompassData(MsgCodec*& codec, std::uint8_t sensorId, std::uint16_t x,
                               std::uint16_t y, std::uint16_t z) = 0;
    virtual void OnDecodedMotion(MsgCodec*& /*codec*/, const void* /*record*/) {}
  };

  // Family 0 legacy, 1 Tamber, 2 Drivara, 3 a device not identified yet (framed as Tamber).
  // The transport is not owned and must outlive the protocol.
  Protocol(std::uint32_t family, IODevice* device, const std::string& name,
           MillisecondClock clock = {});
  virtual ~Protocol();
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  void SetMotionDataDelegate(IMotionDataDelegate* delegate) { motionDataDelegate_ = delegate; }
  void SetProductionMessageDelegate(IDelegate* delegate) { productionMessageDelegate_ = delegate; }
  void SetProductionDelegate(IProductionDelegate* delegate) { productionDelegate_ = delegate; }

  // The motion rule, applied wherever messages are drained: with motion disabled motion frames
  // are dropped unread, else they go out decoded (0x09000001) or raw (0x09000000).
  void SetDecodeMotion(bool decode) { decodeMotion_.store(decode); }
  bool DecodesMotion() const { return decodeMotion_.load(); }
  void SetMotionEnabled(bool enabled) { motionEnabled_.store(enabled); }
  bool IsMotionEnabled() const { return motionEnabled_.load(); }
  bool IsTransmitting() const { return transmitting_.load(); }
  void SetTransmitting(bool transmitting) { transmitting_.store(transmitting); }

  // The family name, "_" and the device's name, e.g. "Legacy_ttyUSB0".
  const std::string& Name() const { return name_; }
  MsgCodec*& Codec() { return codec_; }
  // Before the first wait, on the protocol's thread.
  void SetWaitStretch(const WaitStretch& stretch) { stretch_ = stretch; }

  // Reads whatever the device has and dispatches every complete message.
  void Poll();
  // Delivers the oldest message as `id`; true when it was handled.
  bool Dispatch(std::uint32_t id);

  // Build and write a command frame: the frame (valid until the next build), or null when it
  // could not be built or written.
  const std::uint8_t* SendCommand(std::uint32_t code, std::uint8_t destination);
  const std::uint8_t* SendCommandWithPayload(std::uint32_t code, const void* payload,
                                             std::uint32_t length, std::uint8_t destination);
  // The last built frame again, under the same sequence number.
  const std::uint8_t* ResendLast();
  bool PopMessage();
  // Decodes the oldest message without popping it (see MsgCodecDecode).
  std::uint32_t Decode(std::uint32_t id, void* out, std::uint32_t capacity);
  bool SwitchFamily(bool tamber);
  void SetFrequency(std::uint32_t framesPerSecond);

  // rates[id - 1] = the receiving rate of sensor id, counters reset, for `count` ids from
  // `first` (0 counts as 1), never past id 255; every other entry 0.
  virtual void GetReceivingRates(float rates[255], std::uint8_t first, int count);
  // Packets the device dropped unread, as far as reads have seen them; any thread.
  std::uint64_t GetDroppedPackets() const;

  // Waits of `timeout` ms for what a sent frame brings: its acknowledgement, its result, a
  // message of `*id` or a production message under its sequence number (the message stays
  // queued and `*id` becomes its id), or any message. Everything else met meanwhile is
  // dispatched. kWaitFound, kWaitTimedOut (also when the time runs out while bytes keep
  // arriving) or kWaitFailed (the device failed).
  int WaitAck(const std::uint8_t* sent, kmcp::ShortMessage* ack, int timeout);
  int WaitResult(const std::uint8_t* sent, kmcp::ShortMessage* result, int timeout);
  int WaitMessage(const std::uint8_t* sent, std::uint32_t* id, int timeout);
  int WaitAnyMessage(std::uint32_t* id, int timeout);

  // The send patterns; each returns a SendResult. Every attempt after the first writes the same
  // frame again; a failed write returns kSendIoFailure at once.
  // Acknowledgement, then a result of 0, 0, 0.
  int SendAndWaitReply(std::uint32_t code, const void* payload, std::uint32_t length,
                       std::uint8_t destination, const SendOptions& options);
  // Acknowledgement, a progress message within 3 s, then the result.
  int SendAndWaitProgress(std::uint32_t code, const void* payload, std::uint32_t length,
                          std::uint8_t destination, const SendOptions& options);
  // Acknowledgement within 1 s, result within 3 s; a result 1, 7 wants the data-ready message.
  int SendAndWaitData(std::uint32_t code, const void* payload, std::uint32_t length,
                      std::uint8_t destination, const SendOptions& options);
  // Acknowledgement, then the expected message, left queued for the caller to decode: kSendDone,
  // or kSendProduction when a production message came under the command's sequence number.
  int SendAndWaitMessage(std::uint32_t code, std::uint32_t expectedId, std::uint8_t destination,
                         const SendOptions& options);

 protected:
  // How one attempt of a command ended: with its result, or asking for another attempt (the
  // result stands when it was the last).
  struct Attempt {
    bool retry;
    int result;
    static Attempt End(int result) { return {false, result}; }
    static Attempt Retry(int result) { return {true, result}; }
  };
  using Exchange = std::function<Attempt(const std::uint8_t* sent)>;

  static constexpr std::int64_t kShortReadSize = 13;     // one acknowledgement or result
  static constexpr std::int64_t kMessageReadSize = 512;  // data replies

  // Messages the base does not know; true when handled, and then the message has been popped.
  virtual bool HandleMessage(std::uint32_t id);

  // Up to retries + 1 attempts of `exchange`, the first after sending the command.
  int SendWithRetries(std::uint32_t code, const void* payload, std::uint32_t length,
                      std::uint8_t destination, std::uint32_t retries, const Exchange& exchange);
  // How an attempt ends after a wait that found nothing: a failure ends it, a time-out retries.
  static Attempt AfterWait(int wait);
  // The acknowledgement of an attempt: true when accepted, else false with `ended` set.
  bool AwaitAcceptance(const std::uint8_t* sent, int timeout, Attempt* ended);
  // The result of an attempt into `result`: false with `ended` set when none came.
  bool AwaitResult(const std::uint8_t* sent, int timeout, kmcp::ShortMessage* result,
                   Attempt* ended);
  // The acceptance, then the result.
  bool AwaitAnswer(const std::uint8_t* sent, int ackTimeout, int resultTimeout,
                   kmcp::ShortMessage* result, Attempt* ended);
  // Waits for `*id` under the sent sequence number (see WaitMessage): true when found, else
  // `ended` tells how the attempt ends.
  bool AwaitMessage(const std::uint8_t* sent, std::uint32_t* id, int timeout, Attempt* ended);

  // Waits for the acknowledgement or result (`kind`) under the sent sequence number.
  int WaitShortMessage(std::uint32_t kind, const std::uint8_t* sent, kmcp::ShortMessage* record,
                       int timeout);
  // Reads until `scan` finds what it looks for, reading `chunk` bytes at a time.
  int WaitUntil(const std::function<bool()>& scan, std::int64_t chunk, int timeout);
  // Reads for `durationMs`, handing every complete message to `take` (which pops it). False when
  // nothing could be read before the first wait failed.
  bool Listen(int durationMs, const std::function<void(std::uint32_t id)>& take);
  // Dispatches the oldest message by the motion rule.
  void DispatchOldest(std::uint32_t id);
  // The oldest message's frame, or null.
  const std::uint8_t* PeekFrame(std::uint64_t* length = nullptr);
  std::int64_t Now() const { return clock_(); }
  IODevice* Device() const { return device_; }
  IProductionDelegate* ProductionDelegate() const { return productionDelegate_; }

  static bool IsDone(const kmcp::ShortMessage& result);
  static bool AnnouncesData(const kmcp::ShortMessage& result);  // 1, 7, n
  static bool IsTwoStep(const kmcp::ShortMessage& result);      // 1, 1, x

 private:
  bool Push(std::int64_t count);

  std::atomic<bool> decodeMotion_{false};
  std::atomic<bool> motionEnabled_{true};
  std::atomic<bool> transmitting_{false};
  IODevice* device_;
  MsgCodec* codec_ = nullptr;
  std::uint64_t droppedSeen_ = 0;  // the device's drop count at the last read
  std::string name_;
  MillisecondClock clock_;
  WaitStretch stretch_;
  std::vector<char> buffer_;          // the receive buffer, grown in steps of its first size
  std::vector<std::uint8_t> record_;  // decoded motion handed to the production delegate
  IDelegate* productionMessageDelegate_ = nullptr;
  IProductionDelegate* productionDelegate_ = nullptr;
  IMotionDataDelegate* motionDataDelegate_ = nullptr;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
