#include "hub_intake.h"

#include "kmcp/msg_codec.h"

namespace tlcore {
namespace comm {
namespace internal {

namespace {

constexpr int kReplyLength = 13;
constexpr std::uint8_t kMotionFrameType = 9;
constexpr std::uint8_t kPcAddress = 0xA0;

}  // namespace

Route routeDatagram(std::uint64_t senderKey, std::uint64_t ownKey, bool linked) {
  if (senderKey == ownKey) return Route::kIgnore;
  if (linked) return Route::kForward;
  return (senderKey & 0xFFFF) == (ownKey & 0xFFFF) ? Route::kCheck : Route::kDrop;
}

IdentityReply parseIdentityReply(const QByteArray& data) {
  if (data.size() < kReplyLength) return IdentityReply::kTooShort;
  int at = data.indexOf("OK");
  if (at < 0) return IdentityReply::kNone;
  for (; at >= 0; at = data.indexOf("OK", at + 1)) {
    if (data.size() - at < kReplyLength) return IdentityReply::kTooShort;
    if (data.mid(at + 8, 5) == "HKC\r\n") return IdentityReply::kReply;
  }
  return IdentityReply::kNone;
}

HubVerdict decideHub(const QByteArray& data) {
  MsgCodec* codec = nullptr;
  if (!MsgCodecCreate(&codec, kmcp::kTamber)) return HubVerdict::kUndecided;
  MsgCodecPush(&codec, data.constData(), static_cast<std::uint32_t>(data.size()));
  const std::uint8_t* frame = nullptr;
  std::uint64_t length = 0;
  HubVerdict verdict;
  if (MsgCodecPeek(&codec, &frame, &length) && length > 4) {
    verdict = frame[1] == kMotionFrameType || frame[4] == kPcAddress ? HubVerdict::kHub
                                                                     : HubVerdict::kNotHub;
  } else {
    switch (parseIdentityReply(data)) {
      case IdentityReply::kReply:
        verdict = HubVerdict::kHub;
        break;
      case IdentityReply::kNone:
        verdict = HubVerdict::kNotHub;
        break;
      default:
        verdict = HubVerdict::kUndecided;
    }
  }
  MsgCodecDestroy(&codec);
  return verdict;
}

HubIntake::Outcome HubIntake::Check(std::uint64_t key, const QByteArray& datagram) {
  auto early = early_.find(key);
  if (early != early_.end()) {
    // A hub whose equipment never links keeps sending: keep only the latest megabyte's worth.
    if (early->second.size() + datagram.size() > kEarlyLimit) early->second.clear();
    early->second.append(datagram);
    return Outcome::kEarly;
  }
  auto probe = probe_.find(key);
  const QByteArray data = probe == probe_.end() ? datagram : probe->second + datagram;
  const HubVerdict verdict = decideHub(data);
  if (verdict == HubVerdict::kUndecided) {
    if (data.size() > kProbeLimit) {
      if (probe != probe_.end()) probe_.erase(probe);
      return Outcome::kDropped;
    }
    probe_[key] = data;
    return Outcome::kHeld;
  }
  if (probe != probe_.end()) probe_.erase(probe);
  if (verdict == HubVerdict::kNotHub || HubCount() >= kMaxHubs) return Outcome::kDropped;
  early_[key] = datagram;
  return Outcome::kNewHub;
}

QByteArray HubIntake::Link(std::uint64_t key) {
  QByteArray data;
  auto early = early_.find(key);
  if (early != early_.end()) {
    data = std::move(early->second);
    early_.erase(early);
  }
  probe_.erase(key);
  linked_.insert(key);
  return data;
}

void HubIntake::Clear() {
  probe_.clear();
  early_.clear();
  linked_.clear();
}

int HubIntake::ProbeSize(std::uint64_t key) const {
  auto probe = probe_.find(key);
  return probe == probe_.end() ? 0 : probe->second.size();
}

int HubIntake::EarlySize(std::uint64_t key) const {
  auto early = early_.find(key);
  return early == early_.end() ? -1 : early->second.size();
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
