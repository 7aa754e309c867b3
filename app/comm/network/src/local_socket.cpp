/*
 * Joins two ends inside the process as a packet pipe, without an operating-system socket.
 * ConnectToServer creates the second end and queues it at the one registered server, whose user
 * collects it with nextPendingConnection. From then on Write puts a packet straight into the
 * partner's queue, and reads take from the socket's own queue. Three kinds of lock divide the
 * work: the device mutex guards the server pointer, the pair's mutex the links between the ends,
 * and each socket's packet mutex its queue.
 */
#include "tlcore/comm/network/local_socket.h"

#include <QThread>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>

#include "tlbase/process_statics.h"

namespace tlcore {
namespace comm {
namespace internal {

namespace {

LLocalServer* server = nullptr;  // guarded by tlbase::deviceMutex()

}  // namespace

struct LLocalSocket::Pair {
  std::mutex mutex;  // guards ends
  LLocalSocket* ends[2] = {nullptr, nullptr};
};

LLocalSocket::LLocalSocket(QObject* parent) : QIODevice(parent) {}

LLocalSocket::~LLocalSocket() { close(); }

bool LLocalSocket::ConnectToServer() {
  // close leaves pair_ set, so a socket connects once in its life; a closed one cannot be reused.
  if (pair_) return false;
  {
    std::lock_guard<std::mutex> lock(tlbase::deviceMutex());
    if (!server) return false;
    auto* peer = new (std::nothrow) LLocalSocket;
    auto pair = std::shared_ptr<Pair>(new (std::nothrow) Pair);
    if (!peer || !pair) {
      delete peer;
      return false;
    }
    pair->ends[0] = this;
    pair->ends[1] = peer;
    // Nothing is stored in this socket until both allocations have succeeded, so a failed call
    // leaves it unconnected and it can try again.
    pair_ = pair;
    side_ = 0;
    peer->pair_ = pair;
    peer->side_ = 1;
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    peer->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    // The dispatcher's end lives on the server's thread, which takes and deletes it.
    peer->moveToThread(server->thread());
    // The peer is queued last, once its side, mode and thread are set, because another thread may
    // take it as soon as it is pending.
    server->AddPendingConnection(peer);
    emit server->newConnection();
  }
  // Emitted after the device mutex is released. The peer is already reachable, so a slot may write
  // at once and the packet waits in the peer's queue.
  emit connected();
  return true;
}

int LLocalSocket::Write(const char* data, int length) {
  if (!pair_ || !data || length <= 0) return 0;
  // Held until the packet is delivered and signalled. The destructor's close needs the same mutex,
  // so the partner cannot be destroyed in the middle of a write.
  std::lock_guard<std::mutex> lock(pair_->mutex);
  LLocalSocket* partner = pair_->ends[1 - side_];
  if (!partner) return 0;
  partner->Enqueue(QByteArray(data, length));
  emit partner->readyRead();
  return length;
}

// Runs on the writer's thread and never waits for the reader to make room: a slow reader loses old
// packets, and dropped_ counts them.
void LLocalSocket::Enqueue(QByteArray packet) {
  {
    std::lock_guard<std::mutex> lock(packetMutex_);
    const auto size = static_cast<std::size_t>(packet.size());
    // The oldest go first; the newest packet always stays, whatever its size.
    while (!packets_.empty() &&
           (packets_.size() >= kMaxPackets || queuedBytes_ + size > kMaxBytes)) {
      queuedBytes_ -= static_cast<std::size_t>(packets_.front().size());
      packets_.pop_front();
      ++dropped_;
    }
    queuedBytes_ += size;
    packets_.push_back(std::move(packet));
  }
  // The lock is released first, so a woken reader does not run straight into it.
  packetArrived_.notify_all();
}

std::uint64_t LLocalSocket::DroppedPackets() const {
  std::lock_guard<std::mutex> lock(packetMutex_);
  return dropped_;
}

qint64 LLocalSocket::writeData(const char* data, qint64 length) {
  // Write takes an int, so a longer length is refused before the cast could cut it.
  if (length > INT32_MAX) return -1;
  return Write(data, static_cast<int>(length));
}

// Takes one packet with its boundaries intact. Write refuses zero lengths, so an empty result
// means that the queue was empty.
QByteArray LLocalSocket::ReadPacket() {
  std::lock_guard<std::mutex> lock(packetMutex_);
  if (packets_.empty()) return {};
  QByteArray packet = std::move(packets_.front());
  packets_.pop_front();
  queuedBytes_ -= static_cast<std::size_t>(packet.size());
  return packet;
}

int LLocalSocket::NextPacketSize() const {
  std::lock_guard<std::mutex> lock(packetMutex_);
  return packets_.empty() ? 0 : packets_.front().size();
}

qint64 LLocalSocket::bytesAvailable() const {
  std::lock_guard<std::mutex> lock(packetMutex_);
  return static_cast<qint64>(queuedBytes_) + QIODevice::bytesAvailable();
}

// Reads from at most one packet. When the buffer is too small, the rest is joined to the next
// packet: with packets of 10 and 5 bytes and a maximum of 4, the call returns 4 and leaves a
// single packet of 6 + 5 = 11. Callers that need packet boundaries must offer room for
// NextPacketSize bytes.
qint64 LLocalSocket::readData(char* data, qint64 maximum) {
  std::lock_guard<std::mutex> lock(packetMutex_);
  if (packets_.empty() || maximum <= 0) return 0;
  QByteArray& front = packets_.front();
  if (front.size() <= maximum) {
    const qint64 n = front.size();
    std::memcpy(data, front.constData(), static_cast<std::size_t>(n));
    packets_.pop_front();
    queuedBytes_ -= static_cast<std::size_t>(n);
    return n;
  }
  std::memcpy(data, front.constData(), static_cast<std::size_t>(maximum));
  queuedBytes_ -= static_cast<std::size_t>(maximum);
  QByteArray rest = front.mid(static_cast<int>(maximum));
  packets_.pop_front();
  if (packets_.empty())
    packets_.push_front(std::move(rest));
  else
    packets_.front().prepend(rest);
  return maximum;
}

bool LLocalSocket::waitForReadyRead(int milliseconds) {
  std::unique_lock<std::mutex> lock(packetMutex_);
  const auto ready = [this] { return !packets_.empty(); };
  if (milliseconds < 0) {
    // The predicate is tested before sleeping too, so a packet that is already queued returns at
    // once.
    packetArrived_.wait(lock, ready);
    return true;
  }
  return packetArrived_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
}

// Unlinks both ends, whichever one closes: the partner's writes then return 0, though packets it
// has already received stay readable. Once the mutex has been obtained, no write is still using
// this socket.
void LLocalSocket::close() {
  if (pair_) {
    std::lock_guard<std::mutex> lock(pair_->mutex);
    pair_->ends[0] = nullptr;
    pair_->ends[1] = nullptr;
  }
  if (isOpen()) QIODevice::close();
}

bool LLocalSocket::IsConnected() const {
  if (!pair_) return false;
  std::lock_guard<std::mutex> lock(pair_->mutex);
  return pair_->ends[side_] == this && pair_->ends[1 - side_] != nullptr;
}

LLocalServer* LLocalServer::Create() {
  std::lock_guard<std::mutex> lock(tlbase::deviceMutex());
  // A second call returns the existing server instead of replacing it.
  if (!server) server = new (std::nothrow) LLocalServer;
  return server;
}

LLocalServer* LLocalServer::Instance() {
  std::lock_guard<std::mutex> lock(tlbase::deviceMutex());
  return server;
}

// Clears the pointer without deleting the server; from then on ConnectToServer fails.
void LLocalServer::Unregister() {
  std::lock_guard<std::mutex> lock(tlbase::deviceMutex());
  server = nullptr;
}

LLocalServer::~LLocalServer() {
  std::deque<LLocalSocket*> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapped out under the lock so that closing and deleting happen without it. Sockets already
    // taken are not in the queue and belong to their taker.
    pending.swap(pending_);
  }
  for (LLocalSocket* socket : pending) {
    socket->close();
    delete socket;
  }
}

void LLocalServer::AddPendingConnection(LLocalSocket* socket) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back(socket);
}

LLocalSocket* LLocalServer::nextPendingConnection() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pending_.empty()) return nullptr;
  LLocalSocket* socket = pending_.front();
  pending_.pop_front();
  return socket;
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
