// What the dispatcher knows of the senders on its port: the bytes held while a sender's datagrams
// are too short to tell whether it is a hub, the datagrams of recognised hubs that arrive before
// their helper's socket links, and whether each hub has answered its helper yet. Plain data, no
// sockets and no clock of its own: the dispatcher's thread feeds it, with the time of its clock
// in milliseconds, and acts on its answers.
//
// The link has no authentication, so everything an unknown sender can make is bounded:
// - an undecided sender's held bytes at 256, its life at kProbeLifeMs, and at most kMaxProbes of
//   them (the oldest goes first);
// - a recognised hub's early data at 1 MiB (past it the buffer is dropped);
// - at most kMaxHubs hubs that have answered their helpers, and apart from them at most
//   kMaxWaitingHubs that have not (yet): one datagram that passes for a hub takes no slot of a
//   real hub;
// - a hub is forgotten, and reported lost, once it has been silent for kSilenceMs, when its helper
//   has not linked within kAnswerWithinMs of its recognition, or when it has not answered within
//   kAnswerWithinMs of its helper's first request.
//
// Threads: the dispatcher's thread alone.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <list>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tlcore {
namespace comm {
namespace internal {

enum class IdentityReply { kTooShort, kNone, kReply };
// Looks for "OK", a 32-bit id, two type bytes, "HKC", CR LF within the bytes.
IdentityReply parseIdentityReply(const QByteArray& data);

// What becomes of a datagram, by its sender's and the socket's own address keys (the port in the
// lowest 16 bits of each).
enum class Route {
  kIgnore,   // from the socket's own address and port
  kForward,  // from a hub whose local socket has linked
  kCheck,    // from the local port without a linked socket: maybe a hub
  kDrop,     // from another port: only hubs send from the port they were told
};
Route routeDatagram(std::uint64_t senderKey, std::uint64_t ownKey, bool linked);

enum class HubVerdict { kUndecided, kNotHub, kHub };
// A complete frame decides (a motion frame, or one addressed to the PC, is a hub's), else an
// identity reply does; data too short for either leaves it open.
HubVerdict decideHub(const QByteArray& data);

class HubIntake {
 public:
  using Milliseconds = std::int64_t;

  static constexpr int kProbeLimit = 256;
  static constexpr std::size_t kMaxProbes = 256;
  static constexpr Milliseconds kProbeLifeMs = 5000;
  static constexpr int kEarlyLimit = 1 << 20;
  static constexpr std::size_t kMaxHubs = 16;
  static constexpr std::size_t kMaxWaitingHubs = 32;
  static constexpr Milliseconds kAnswerWithinMs = 5000;
  static constexpr Milliseconds kSilenceMs = 10000;

  enum class Outcome {
    kHeld,     // too short to decide: kept
    kDropped,  // no hub, or no room for another
    kNewHub,   // recognised now: the datagram starts its early data
    kEarly,    // a recognised hub's datagram, kept until its socket links
  };

  // A datagram of a sender (by address key) without a linked socket, from the local port.
  Outcome Check(std::uint64_t key, const QByteArray& datagram, Milliseconds now);
  // A recognised hub's helper has linked its socket: true, and its early data in `early`; false
  // for a sender that is no hub here (never recognised, or forgotten since).
  bool Link(std::uint64_t key, QByteArray& early);
  // The hub's helper has written to it: it has kAnswerWithinMs to answer from the first time.
  void Asked(std::uint64_t key, Milliseconds now);
  // A datagram of a linked hub, on its way to the helper. A hub that was asked answers with a
  // datagram that decides as a hub's; false when it has just done so while kMaxHubs others had
  // already: it is forgotten and must go.
  bool Heard(std::uint64_t key, const QByteArray& datagram, Milliseconds now);
  // Forgets undecided senders past their life, and the hubs that are silent or late (see above):
  // those are returned, to be reported lost.
  std::vector<std::uint64_t> Expire(Milliseconds now);
  void Clear();

  int ProbeSize(std::uint64_t key) const;
  std::size_t ProbeCount() const { return probes_.size(); }
  // -1 for a sender that is no recognised hub waiting for its socket.
  int EarlySize(std::uint64_t key) const;
  bool IsHub(std::uint64_t key) const { return hubs_.count(key) != 0; }
  bool HasAnswered(std::uint64_t key) const;
  std::size_t HubCount() const { return hubs_.size(); }
  std::size_t AnsweredCount() const { return answered_; }
  std::size_t WaitingCount() const { return hubs_.size() - answered_; }

 private:
  struct Probe {
    std::uint64_t key;
    QByteArray data;
    Milliseconds since;  // its first datagram
  };
  struct Hub {
    QByteArray early;  // until the socket links
    bool linked = false;
    bool asked = false;
    bool answered = false;
    Milliseconds recognisedAt = 0;
    Milliseconds askedAt = 0;
    Milliseconds lastHeard = 0;
  };

  void ForgetProbe(std::uint64_t key);
  void Forget(std::map<std::uint64_t, Hub>::iterator hub);

  // Undecided senders, oldest first, and where each stands in that order.
  std::list<Probe> probeOrder_;
  std::unordered_map<std::uint64_t, std::list<Probe>::iterator> probes_;
  std::map<std::uint64_t, Hub> hubs_;
  std::size_t answered_ = 0;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
