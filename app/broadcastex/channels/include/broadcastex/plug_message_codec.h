// The AdvBvh channel's framing of plug messages: a 4-byte magic ("AAAA" plain, "CCCC" gzip
// compressed), a little-endian 32-bit payload length, then the payload. The broadcaster always
// sends the compressed form and reads requests in both.
//
// PlugRequestReader takes the bytes a peer sends, in whatever pieces they arrive, and hands out
// each complete request once: a bad magic drops what is buffered, a declared length above
// kMaxRequestBytes is skipped up to the next magic without reading its payload, and a compressed
// payload is inflated only up to kMaxInflatedBytes. No class here is
// shared between threads.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "tlcore/solver/actor_solver.h"

namespace TellurPlugs {
class TELLUR_PLUGIN_MESSAGE;
}

using ActorTagMapName = QMap<unsigned, QString>;

namespace plugcodec {

constexpr int kHeaderBytes = 8;
// A request's declared payload length and a compressed request's inflated size are refused above
// these bounds.
constexpr std::uint32_t kMaxRequestBytes = 64 * 1024;
constexpr std::size_t kMaxInflatedBytes = 1024 * 1024;

// One gzip member per call, from a deflate state kept between calls (reset before each message),
// so that encoding a frame allocates no compressor.
class Compressor {
 public:
  Compressor();
  ~Compressor();
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  // Appends "CCCC", the length and the message compressed as one gzip stream to *out.
  void appendCompressed(const TellurPlugs::TELLUR_PLUGIN_MESSAGE& message, QByteArray* out);

 private:
  struct State;
  std::unique_ptr<State> state_;
  QByteArray serialized_;  // reused between messages
};

// "AAAA", the length and the serialized message (the clients' form).
QByteArray framePlain(const TellurPlugs::TELLUR_PLUGIN_MESSAGE& message);
// The message of a compressed or plain frame; false when it does not parse.
bool parseFrame(const QByteArray& frame, TellurPlugs::TELLUR_PLUGIN_MESSAGE* message);

// Message builders.
void buildActorList(const ActorTagMapName& actors, TellurPlugs::TELLUR_PLUGIN_MESSAGE* message);
void buildHeader(const tlcore::solver::ActorSolver::BvhHierarchy& hierarchy,
                 TellurPlugs::TELLUR_PLUGIN_MESSAGE* message);
// False when the bytes are no BVH data frame (under 64 bytes, or of no known layout).
bool buildFrame(const char* frame, int size, unsigned actorTag,
                TellurPlugs::TELLUR_PLUGIN_MESSAGE* message);

class PlugRequestReader {
 public:
  // Appends what the peer sent and parses every complete request it now holds, in order.
  // Requests that do not parse are dropped; the reader stays usable.
  std::vector<std::unique_ptr<TellurPlugs::TELLUR_PLUGIN_MESSAGE>> feed(const QByteArray& bytes);
  // Bytes waiting for the rest of their request.
  int pending() const { return static_cast<int>(buffer_.size()); }
  // Requests dropped (bad magic, length over the bound, payload that does not parse).
  int dropped() const { return dropped_; }

 private:
  // Drops bytes up to the next magic.
  void resync();

  QByteArray buffer_;
  int dropped_ = 0;
};

}  // namespace plugcodec
