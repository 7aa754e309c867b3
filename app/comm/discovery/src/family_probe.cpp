/*
 * Finds out which device family answers on a serial port by sending one identity request and
 * reading what comes back until an answer decides it or the attempts or the time run out.
 * ProbeSerialPort opens the port, has identifyFamily run the exchange and closes it again. The
 * session, the request's bytes and the deadline belong to that single probe, which blocks the
 * calling thread. A negative family means that no accepted device was found.
 */
#include "tlcore/comm/discovery/family_probe.h"

#include <QString>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "kmcp/commands.h"
#include "kmcp/frame.h"
#include "kmcp/records.h"
#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/serial/serial_port_device.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

constexpr std::uint32_t kUnidentifiedFamily = 3;
constexpr std::uint8_t kHubAddress = 0xC0;
constexpr std::uint8_t kLegacySuitAddress = 0xB0;

// Steady time, so that setting the system clock during a probe neither stretches nor cuts its
// bound.
std::int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One identity exchange over a session that frames as a Tamber hub does.
class IdentityExchange {
 public:
  // Members are initialised in declaration order: clock_ comes first because the session and the
  // deadline read it, `clock` itself having been moved from. The bound starts to run here, before
  // the first send.
  IdentityExchange(IODevice* device, std::uint32_t familyMask, MillisecondClock clock,
                   const ProbeBounds& bounds)
      : clock_(std::move(clock)),
        session_(kUnidentifiedFamily, device, "Probe", clock_),
        familyMask_(familyMask),
        bounds_(bounds),
        deadline_(clock_() + bounds.boundMs) {}

  int Run() {
    const std::uint8_t* sent = session_.SendCommand(kmcp::kCmdIdentityProbe, kHubAddress);
    if (!sent) return -1;
    // Kept because answers are matched against the first frame; a resend does not refresh this
    // copy.
    std::copy(sent, sent + request_.size(), request_.begin());
    // Each case takes its message off the queue, or the next pass would find it again. On a device
    // that streams without pause, the deadline checked in Wait ends the loop, not the attempt
    // count.
    for (;;) {
      std::uint32_t id = 0;
      const int wait = Wait([&](int timeout) { return session_.WaitAnyMessage(&id, timeout); });
      if (wait != kWaitFound) {
        if (!SendAgain()) return -1;
        continue;
      }
      switch (id) {
        case kmcp::kMsgAck: {
          if (!TakeAcknowledgement()) continue;
          const int reply = WaitForReply();
          if (reply == kWaitFound) return TakeIdentity();
          if (!SendAgain()) return -1;
          continue;
        }
        // The identity is taken even when no acknowledgement was seen before it.
        case kMsgIdentity:
          return TakeIdentity();
        case kmcp::kMsgProduction: {
          kmcp::ShortMessage q{};
          session_.Decode(id, &q, sizeof q);
          session_.PopMessage();
          if (IsLegacySuit(q)) return Accept(kLegacyFamily, kLegacyFamilyBit);
          continue;
        }
        default:
          // Motion and everything else a busy device sends: not an answer, no attempt counted.
          session_.PopMessage();
          continue;
      }
    }
  }

 private:
  // A wait of at most one attempt's time, cut short by the probe's bound.
  template <class WaitFn>
  int Wait(WaitFn&& wait) {
    // With attemptMs at 300 and 120 ms left it waits 120. With nothing left it reports a timeout
    // without waiting, and SendAgain then ends the probe.
    const std::int64_t left = deadline_ - clock_();
    if (left <= 0) return kWaitTimedOut;
    return wait(static_cast<int>(std::min<std::int64_t>(bounds_.attemptMs, left)));
  }
  bool SendAgain() {
    // attempt_ starts at 1 for the first send, so attempts = 3 allows two resends.
    if (attempt_ >= bounds_.attempts || clock_() >= deadline_) return false;
    ++attempt_;
    return session_.ResendLast() != nullptr;
  }
  // Pops the acknowledgement; true when it answers the request.
  bool TakeAcknowledgement() {
    kmcp::ShortMessage p{};
    session_.Decode(kmcp::kMsgAck, &p, sizeof p);
    session_.PopMessage();
    // It must come from the address asked, carry the request's sequence number and repeat its
    // bytes 5 and 6, so that an acknowledgement of something else is not taken for this one.
    return p.source == request_[kmcp::kDestinationOffset] &&
           p.sequence == request_[kmcp::kSequenceOffset] && p.body[0] == request_[5] &&
           p.body[1] == request_[6] && p.body[2] == 0 && p.body[3] == 0 && p.body[4] == 0 &&
           p.body[5] == 0;
  }
  // The identity reply under the request's sequence number, left queued; other messages are
  // dropped.
  int WaitForReply() {
    for (;;) {
      std::uint32_t id = kMsgIdentity;
      const int wait =
          Wait([&](int timeout) { return session_.WaitMessage(request_.data(), &id, timeout); });
      if (wait != kWaitFound || id == kMsgIdentity) return wait;
      session_.PopMessage();
    }
  }
  bool IsLegacySuit(const kmcp::ShortMessage& q) const {
    return q.source == kLegacySuitAddress && q.body[0] == request_[5] && q.body[3] == 5 &&
           q.body[4] == 3 && q.body[5] == kHubAddress;
  }
  int TakeIdentity() {
    kmcp::tamber::HubIdentity r{};
    session_.Decode(kMsgIdentity, &r, sizeof r);
    session_.PopMessage();
    if (std::memcmp(r.letters, "CKH", 3) == 0) return Accept(kTamberFamily, kTamberFamilyBit);
    if (std::memcmp(r.letters, "KCH", 3) == 0) return Accept(kDrivaraFamily, kDrivaraFamilyBit);
    // Other letters end the probe at once, without another attempt.
    return -1;
  }
  // A device that was recognised but is not in the mask counts as not found.
  int Accept(int family, std::uint32_t bit) const { return familyMask_ & bit ? family : -1; }

  MillisecondClock clock_;
  Protocol session_;
  std::uint32_t familyMask_;
  ProbeBounds bounds_;
  std::int64_t deadline_;
  int attempt_ = 1;
  std::array<std::uint8_t, 7> request_{};  // the request frame's bytes the answers are checked by
};

}  // namespace

int identifyFamily(IODevice* device, std::uint32_t familyMask, MillisecondClock clock,
                   const ProbeBounds& bounds) {
  if (!device) return -1;
  return IdentityExchange(device, familyMask, clock ? std::move(clock) : SteadyNow, bounds).Run();
}

std::unique_ptr<EquipmentInfo> ProbeSerialPort(const std::string& portName,
                                               std::uint32_t familyMask,
                                               const ProbeBounds& bounds) {
  VTIODevice_SerialPortWithTimeOut device;
  if (!device.Open(SerialPortDescription::FromName(QString::fromStdString(portName))))
    return nullptr;
  const int family = identifyFamily(&device, familyMask, {}, bounds);
  // Closed before the result goes out, because the equipment made from it starts a helper on the
  // same port.
  device.Close();
  if (family < 0) return nullptr;
  auto info = std::make_unique<EquipmentInfo>();
  info->family = family;
  info->portName = portName;
  return info;
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
