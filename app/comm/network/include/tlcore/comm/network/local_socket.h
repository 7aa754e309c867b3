// An in-process pair of local sockets and the one server that hands new pairs to the network
// dispatcher. A network hub's helper opens its end on its I/O thread; the dispatcher takes the
// other end from the server on its own thread and links it to the hub's address. Every write
// becomes one packet at the partner: the reader sees the units the writer wrote.
//
//   LLocalSocket socket;                     // the helper's end
//   if (!socket.ConnectToServer()) ...;      // no dispatcher runs
//   socket.Write(frame, length);             // one packet at the dispatcher's end
//   if (socket.waitForReadyRead(5)) socket.readData(buffer, sizeof buffer);
//   socket.close();                          // before the end is deleted
//
// Threads: the two ends of a pair are used from two threads. One mutex per pair guards both
// partner pointers; a write holds it while it queues the packet at the partner (under that end's
// packet mutex) and emits the partner's readyRead, so an end that close() has returned from is
// never touched again. Closing both ends at once from two threads is safe. Slots connected
// directly to readyRead run under the pair's mutex and must not close the pair. The packet mutex
// of each end guards its packet list; readers wait on its condition variable, which every write
// signals.
//
// What waits at an end is bounded (kMaxPackets packets, kMaxBytes bytes: a few seconds of a full
// suit's stream, a 17-sensor suit sending some 30 KB a second): a writer that outruns the reader,
// such as a flood of datagrams spoofing a hub's address, pushes the oldest packets out, and the
// end counts them. A live frame then waits behind at most that much.
//
// The server pointer is process-wide and guarded by the device mutex of the static tables, which
// ConnectToServer holds while it uses the server, so that Unregister and the deletion after it
// never pull the server from under a connecting helper.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace tlcore {
namespace comm {
namespace internal {

class LLocalSocket : public QIODevice {
  Q_OBJECT

 public:
  static constexpr std::size_t kMaxPackets = 1024;
  static constexpr std::size_t kMaxBytes = 128 * 1024;

  explicit LLocalSocket(QObject* parent = nullptr);
  // Closes the end; its unread packets go with it.
  ~LLocalSocket() override;

  // Makes the server-side end, queues it at the server, emits the server's newConnection and
  // then this end's connected, both on the calling thread. False without a server, or when this
  // end was connected before.
  bool ConnectToServer();
  // One packet of `length` bytes at the partner: `length`; 0 without a partner or for no bytes.
  int Write(const char* data, int length);
  // The oldest packet whole, removed; empty when there is none.
  QByteArray ReadPacket();
  // The oldest packet's length, 0 when there is none.
  int NextPacketSize() const;
  // True when a packet waits, or arrives within `milliseconds`.
  bool waitForReadyRead(int milliseconds) override;
  // Unlinks both ends; the partner's writes are dropped from now on.
  void close() override;
  bool IsConnected() const;
  // Packets pushed out unread to make room for newer ones, since the end was made.
  std::uint64_t DroppedPackets() const;

  // Copies the oldest packet, at most `maximum` bytes of it; what does not fit stays in front,
  // joined with the next packet. 0 when nothing waits.
  qint64 readData(char* data, qint64 maximum) override;
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;

 signals:
  void connected();

 protected:
  qint64 writeData(const char* data, qint64 length) override;

 private:
  struct Pair;
  void Enqueue(QByteArray packet);

  std::shared_ptr<Pair> pair_;  // set once, before the end is shared with another thread
  int side_ = 0;                // this end's index in the pair
  // Guards packets_: the partner's writer (any thread) appends, this end's reader (the helper's
  // I/O thread or the dispatcher's) takes; packetArrived_ wakes a reader waiting in
  // waitForReadyRead.
  mutable std::mutex packetMutex_;
  std::condition_variable packetArrived_;
  std::deque<QByteArray> packets_;
  std::size_t queuedBytes_ = 0;  // the bytes of packets_
  std::uint64_t dropped_ = 0;
};

class LLocalServer : public QObject {
  Q_OBJECT

 public:
  // The process's server, made on first use on the calling thread (the dispatcher's), whose
  // events it then receives; null only when it cannot be made.
  static LLocalServer* Create();
  static LLocalServer* Instance();
  // Forgets the server; the caller deletes it.
  static void Unregister();

  // Closes and deletes the connections nobody took.
  ~LLocalServer() override;

  void AddPendingConnection(LLocalSocket* socket);
  // The oldest pending connection, removed; null when there is none.
  LLocalSocket* nextPendingConnection();

 signals:
  void newConnection();

 private:
  LLocalServer() = default;
  friend class LLocalSocket;

  // Guards pending_: helpers add connections from their I/O threads, the dispatcher's thread takes
  // them.
  std::mutex mutex_;
  std::deque<LLocalSocket*> pending_;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
