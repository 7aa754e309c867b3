/*
 * Decides from raw bytes whether a sender is a hub, then follows each recognised hub until it goes
 * silent or misses a deadline. Check takes datagrams of senders that have not linked: undecided
 * bytes wait as a probe until decideHub can judge them, and a hub moves to hubs_. From there the
 * expected order is Link, Asked, then Heard, and Expire applies the time limits to whatever stage
 * a hub has reached. The caller passes the time in, and it must not run backwards, since probes
 * are expired in arrival order.
 */
#include "hub_intake.h"

#include "kmcp/msg_codec.h"

namespace tlcore {
namespace comm {
namespace internal {

namespace {

// The whole reply: 2 bytes of "OK", 4 of id, 2 of type and 5 of "HKC" with CR LF make 13. The
// closing mark therefore starts 2 + 4 + 2 = 8 bytes after the "OK".
constexpr int kReplyLength = 13;
constexpr std::uint8_t kMotionFrameType = 9;
constexpr std::uint8_t kPcAddress = 0xA0;

}  // namespace

// The own-address test comes first so that the socket's own datagrams are ignored even if that key
// were marked linked. For an unlinked sender the ports alone decide: with the socket on 7009, a
// sender on 7009 is checked and one on 7010 is dropped.
Route routeDatagram(std::uint64_t senderKey, std::uint64_t ownKey, bool linked) {
  if (senderKey == ownKey) return Route::kIgnore;
  if (linked) return Route::kForward;
  return (senderKey & 0xFFFF) == (ownKey & 0xFFFF) ? Route::kCheck : Route::kDrop;
}

IdentityReply parseIdentityReply(const QByteArray& data) {
  if (data.size() < kReplyLength) return IdentityReply::kTooShort;
  int at = data.indexOf("OK");
  if (at < 0) return IdentityReply::kNone;
  // The id may itself contain the letters "OK", or noise may precede the reply, so a failed match
  // moves on to the next one.
  for (; at >= 0; at = data.indexOf("OK", at + 1)) {
    // A reply cut off at the end may still be completed by the next datagram: "OK" at offset 10 of
    // 20 bytes leaves 10, fewer than 13. Later matches would have even less room, so the search
    // can end here.
    if (data.size() - at < kReplyLength) return IdentityReply::kTooShort;
    if (data.mid(at + 8, 5) == "HKC\r\n") return IdentityReply::kReply;
  }
  return IdentityReply::kNone;
}

HubVerdict decideHub(const QByteArray& data) {
  MsgCodec* codec = nullptr;
  // Without a codec nothing can be judged, so the sender stays open instead of being rejected.
  if (!MsgCodecCreate(&codec, kmcp::kTamber)) return HubVerdict::kUndecided;
  MsgCodecPush(&codec, data.constData(), static_cast<std::uint32_t>(data.size()));
  const std::uint8_t* frame = nullptr;
  std::uint64_t length = 0;
  HubVerdict verdict;
  // The length test protects the read of frame[4]; a shorter frame, like no frame at all, falls
  // through to the identity reply.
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

HubIntake::Outcome HubIntake::Check(std::uint64_t key, const QByteArray& datagram,
                                    Milliseconds now) {
  auto hub = hubs_.find(key);
  if (hub != hubs_.end()) {
    Hub& h = hub->second;
    h.lastHeard = now;
    // A hub whose equipment never links keeps sending: keep only the latest megabyte's worth.
    if (h.early.size() + datagram.size() > kEarlyLimit) h.early.clear();
    // Appending comes after the limit test, so the new datagram survives a clear: 1,048,000 held
    // bytes plus 1,000 exceed 1,048,576, which leaves the new 1,000.
    h.early.append(datagram);
    return Outcome::kEarly;
  }
  auto probe = probes_.find(key);
  const QByteArray data = probe == probes_.end() ? datagram : probe->second->data + datagram;
  const HubVerdict verdict = decideHub(data);
  if (verdict == HubVerdict::kUndecided) {
    // Exactly 256 bytes are still held; the 257th ends the probe, and the sender starts afresh
    // with its next datagram.
    if (data.size() > kProbeLimit) {
      ForgetProbe(key);
      return Outcome::kDropped;
    }
    if (probe != probes_.end()) {
      // The probe keeps its start time and its place in the order, so a sender cannot prolong its
      // life by sending more.
      probe->second->data = data;
      return Outcome::kHeld;
    }
    // A new sender: room is made by forgetting the oldest.
    while (probes_.size() >= kMaxProbes) ForgetProbe(probeOrder_.front().key);
    probeOrder_.push_back({key, data, now});
    // List iterators stay valid while other probes are added or erased, which lets the map point
    // straight into the list.
    probes_[key] = std::prev(probeOrder_.end());
    return Outcome::kHeld;
  }
  ForgetProbe(key);
  if (verdict == HubVerdict::kNotHub || WaitingCount() >= kMaxWaitingHubs) return Outcome::kDropped;
  Hub& h = hubs_[key];
  // The early data starts with the datagram that decided; bytes held in the probe before it are
  // not passed on.
  h.early = datagram;
  h.recognisedAt = h.lastHeard = now;
  return Outcome::kNewHub;
}

bool HubIntake::Link(std::uint64_t key, QByteArray& early) {
  auto hub = hubs_.find(key);
  if (hub == hubs_.end()) return false;
  early = std::move(hub->second.early);
  hub->second.early = QByteArray();
  hub->second.linked = true;
  return true;
}

// Later requests leave askedAt alone, so asking again does not extend the deadline: asked at 1000
// and again at 4000, the hub is still due by 6000.
void HubIntake::Asked(std::uint64_t key, Milliseconds now) {
  auto hub = hubs_.find(key);
  if (hub == hubs_.end() || hub->second.asked) return;
  hub->second.asked = true;
  hub->second.askedAt = now;
}

bool HubIntake::Heard(std::uint64_t key, const QByteArray& datagram, Milliseconds now) {
  auto hub = hubs_.find(key);
  if (hub == hubs_.end()) return true;
  Hub& h = hub->second;
  h.lastHeard = now;
  // An answer must decide as a hub's within one datagram, since nothing is accumulated here. Other
  // datagrams still pass to the helper.
  if (h.answered || !h.asked || decideHub(datagram) != HubVerdict::kHub) return true;
  if (answered_ >= kMaxHubs) {
    Forget(hub);
    return false;
  }
  h.answered = true;
  ++answered_;
  return true;
}

std::vector<std::uint64_t> HubIntake::Expire(Milliseconds now) {
  while (!probeOrder_.empty() && now - probeOrder_.front().since >= kProbeLifeMs)
    ForgetProbe(probeOrder_.front().key);
  std::vector<std::uint64_t> lost;
  for (auto hub = hubs_.begin(); hub != hubs_.end();) {
    const Hub& h = hub->second;
    const bool silent = now - h.lastHeard >= kSilenceMs;
    const bool neverLinked = !h.linked && now - h.recognisedAt >= kAnswerWithinMs;
    const bool noAnswer = h.asked && !h.answered && now - h.askedAt >= kAnswerWithinMs;
    if (silent || neverLinked || noAnswer) {
      lost.push_back(hub->first);
      // The iterator moves on before the erase, which would otherwise invalidate it.
      Forget(hub++);
    } else {
      ++hub;
    }
  }
  return lost;
}

void HubIntake::Clear() {
  probeOrder_.clear();
  probes_.clear();
  hubs_.clear();
  answered_ = 0;
}

void HubIntake::ForgetProbe(std::uint64_t key) {
  auto probe = probes_.find(key);
  if (probe == probes_.end()) return;
  probeOrder_.erase(probe->second);
  probes_.erase(probe);
}

// Erasing hubs goes through here to keep answered_ in step: WaitingCount subtracts it from the
// map's size, and an unsigned result would wrap if it were ever the larger.
void HubIntake::Forget(std::map<std::uint64_t, Hub>::iterator hub) {
  if (hub->second.answered) --answered_;
  hubs_.erase(hub);
}

int HubIntake::ProbeSize(std::uint64_t key) const {
  auto probe = probes_.find(key);
  return probe == probes_.end() ? 0 : probe->second->data.size();
}

int HubIntake::EarlySize(std::uint64_t key) const {
  auto hub = hubs_.find(key);
  return hub == hubs_.end() || hub->second.linked ? -1 : hub->second.early.size();
}

bool HubIntake::HasAnswered(std::uint64_t key) const {
  auto hub = hubs_.find(key);
  return hub != hubs_.end() && hub->second.answered;
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
