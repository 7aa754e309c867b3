// What the dispatcher knows of senders that have no linked local socket yet: the bytes held while
// a sender's datagrams are too short to tell whether it is a hub, and the datagrams of recognised
// hubs that arrive before their helper's socket links. Plain data, no sockets: the dispatcher's
// thread feeds it and acts on its answers.
//
// The link has no authentication, so every sender is capped: its held bytes at 256, a hub's
// early data at 1 MiB (past either cap the buffer is dropped), and at most 16 hubs at a time.
//
// Threads: the dispatcher's thread alone.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <map>
#include <set>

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
  static constexpr int kProbeLimit = 256;
  static constexpr int kEarlyLimit = 1 << 20;
  static constexpr std::size_t kMaxHubs = 16;

  enum class Outcome {
    kHeld,     // too short to decide: kept
    kDropped,  // no hub, or no room for another
    kNewHub,   // recognised now: the datagram starts its early data
    kEarly,    // a recognised hub's datagram, kept until its socket links
  };

  // A datagram of a sender (by address key) without a linked socket, from the local port.
  Outcome Check(std::uint64_t key, const QByteArray& datagram);
  // The hub's early data, taken as its socket links; the hub counts as linked from now on.
  QByteArray Link(std::uint64_t key);
  void Clear();

  int ProbeSize(std::uint64_t key) const;
  // -1 for a sender that is no recognised hub waiting for its socket.
  int EarlySize(std::uint64_t key) const;
  std::size_t HubCount() const { return early_.size() + linked_.size(); }

 private:
  std::map<std::uint64_t, QByteArray> probe_;
  std::map<std::uint64_t, QByteArray> early_;
  std::set<std::uint64_t> linked_;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
