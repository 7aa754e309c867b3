/*
 * Relays traffic between one UDP socket and the local sockets of helpers, with every hub known by
 * one 64-bit key made of its IPv4 address and port. A datagram from a linked key goes to that
 * helper; one routed to checking goes to the intake, and a new hub is announced. A helper then
 * connects, names its hub in its first packet, and is filed in two maps that must change together:
 * linkedSockets_ by key and socketAddresses_ by socket. The event loop drives all of this between
 * started_handle, which creates the socket, server and timer, and finished_handle, which
 * dismantles them.
 */
#include "udp_dispatcher_thread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <chrono>

#include "kmcp/commands.h"
#include "kmcp/msg_codec.h"
#include "tlcore/comm/network/local_socket.h"

namespace tlcore {
namespace comm {
namespace internal {

namespace {

constexpr int kBufferStep = 8192;
// Datagrams read at one readyRead; the rest wait for the next turn of the event loop, so that a
// flood never keeps the helpers' packets and the sweep of silent hubs from their turn.
constexpr int kDatagramsPerTurn = 256;
// The wait for an introduction blocks the whole event loop, so a silent connection holds up
// datagrams and the sweep for up to this long.
constexpr int kIntroductionWaitMs = 50;
constexpr int kStopRepeats = 3;
constexpr int kStopWriteWaitMs = 3000;
constexpr std::uint8_t kHubAddress = 0xC0;
// Room for the events other threads post to this one (helpers' packets), made at the start.
constexpr int kPostedEventRoom = 256;

std::uint64_t keyOf(const QHostAddress& address, quint16 port) {
  bool ok = false;
  const quint32 ipv4 = address.toIPv4Address(&ok);
  return (static_cast<std::uint64_t>(ok ? ipv4 : 0) << 32) | port;
}

NetAddress addressOf(std::uint64_t key) {
  return NetAddress(QHostAddress(static_cast<quint32>(key >> 32)).toString().toStdString(),
                    static_cast<std::uint16_t>(key & 0xFFFF));
}

std::int64_t steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

UDPDispatcherThread::UDPDispatcherThread(NetAddress address, bool bind, int startStatus,
                                         QHostAddress stopTarget, MillisecondClock clock,
                                         std::function<void(bool newHub)> intakeWatch)
    : home_(QThread::currentThread()),
      startAddress_(std::move(address)),
      bindAtStart_(bind),
      startStatus_(startStatus),
      stopTarget_(std::move(stopTarget)),
      clock_(clock ? std::move(clock) : MillisecondClock(steadyMilliseconds)),
      intakeWatch_(std::move(intakeWatch)) {
  // Queued connections copy their arguments through the meta-type system, so the type is
  // registered before a signal can carry it across threads.
  qRegisterMetaType<NetAddress>("NetAddress");
  // A QThread object belongs to its creator's thread by default; without this move, the slots
  // connected below would run there instead of on the new thread.
  moveToThread(this);
  connect(this, &QThread::started, this, &UDPDispatcherThread::started_handle);
  connect(this, &QThread::finished, this, &UDPDispatcherThread::finished_handle);
  connect(this, &UDPDispatcherThread::UpdateSocket, this,
          &UDPDispatcherThread::UpdateSocket_Internal);
}

UDPDispatcherThread::~UDPDispatcherThread() = default;

void UDPDispatcherThread::WaitForEnd() {
  std::unique_lock<std::mutex> lock(endMutex_);
  // The predicate covers an end that came before this call as well as spurious wake-ups.
  endCondition_.wait(lock, [this] { return ended_; });
}

void UDPDispatcherThread::started_handle() {
  // Qt grows a thread's list of posted events on the thread that posts; grown here once, it is
  // ready for the helpers' packets.
  QObject room;
  for (int i = 0; i < kPostedEventRoom; ++i)
    QCoreApplication::postEvent(&room, new QEvent(QEvent::None));
  QCoreApplication::sendPostedEvents(&room);
  if (bindAtStart_) {
    // A failed bind has already emitted Error(4), so the start status follows success only. An
    // empty start address reports neither.
    if (UpdateSocket_Internal(startAddress_)) emit Error(startStatus_);
  } else {
    emit Error(startStatus_);
  }
  localServer_ = LLocalServer::Create();
  if (localServer_)
    connect(localServer_, &LLocalServer::newConnection, this,
            &UDPDispatcherThread::NewLocalSocketConnection);
  sweep_ = new QTimer(this);
  connect(sweep_, &QTimer::timeout, this, &UDPDispatcherThread::Sweep);
  sweep_->start(kSweepMs);
}

void UDPDispatcherThread::finished_handle() {
  delete sweep_;
  sweep_ = nullptr;
  // The stop frames leave through the bound socket, so they must go out before it is deleted
  // below.
  if (socket_) BroadcastStopTransmission();
  CleanEquipments();
  if (localServer_) {
    LLocalServer::Unregister();
    delete localServer_;
    localServer_ = nullptr;
  }
  delete socket_;
  socket_ = nullptr;
  std::vector<char>().swap(buffer_);
  // Back to the creator's thread, which deletes the object once the thread is over.
  moveToThread(home_);
  // The lock is held through the notification, so a waiter cannot return from WaitForEnd while the
  // condition is still being signalled.
  std::lock_guard<std::mutex> lock(endMutex_);
  ended_ = true;
  endCondition_.notify_all();
}

// The old socket goes first, which frees its port for binding the same address again. Linked
// helpers stay filed across the change. An empty address just leaves the thread unbound, without
// an error.
bool UDPDispatcherThread::UpdateSocket_Internal(NetAddress address) {
  if (socket_) {
    socket_->disconnect(this);
    delete socket_;
    socket_ = nullptr;
  }
  if (address.IsEmpty()) return false;
  socket_ = new QUdpSocket(this);
  qDebug() << "UDP dispatcher binds" << QString::fromStdString(address.ToString());
  if (socket_->bind(QHostAddress(QString::fromStdString(address.GetAddress())),
                    address.GetPort())) {
    connect(socket_, &QUdpSocket::readyRead, this, &UDPDispatcherThread::ReadDatagrams);
    if (buffer_.empty()) buffer_.resize(kBufferStep);
    return true;
  }
  qDebug() << socket_->errorString() << "- the IP address is not available";
  delete socket_;
  socket_ = nullptr;
  emit Error(4);
  return false;
}

void UDPDispatcherThread::ReadDatagrams() {
  for (int read = 0; read < kDatagramsPerTurn && socket_ && socket_->hasPendingDatagrams();
       ++read) {
    const qint64 size = socket_->pendingDatagramSize();
    // Grows in whole steps and always past the size: 9000 bytes give (9000 / 8192 + 1) * 8192 =
    // 16384. The buffer does not shrink between datagrams.
    if (size > static_cast<qint64>(buffer_.size()))
      buffer_.resize(static_cast<std::size_t>((size / kBufferStep + 1) * kBufferStep));
    QHostAddress sender;
    quint16 port = 0;
    const qint64 n =
        socket_->readDatagram(buffer_.data(), static_cast<qint64>(buffer_.size()), &sender, &port);
    // A failed read still uses up one of the turn's reads, so repeated errors cannot hold the
    // loop.
    if (n < 0) continue;
    const std::uint64_t key = keyOf(sender, port);
    const QByteArray datagram(buffer_.data(), static_cast<int>(n));
    auto linked = linkedSockets_.find(key);
    const Route route = routeDatagram(key, keyOf(socket_->localAddress(), socket_->localPort()),
                                      linked != linkedSockets_.end());
    // The iterator is dereferenced below without a check, which relies on kForward being chosen
    // only for a linked key. DropHub invalidates it, so it must not be used afterwards.
    if (route == Route::kForward) {
      if (intake_.Heard(key, datagram, Now())) {
        linked.value()->Write(datagram.constData(), datagram.size());
      } else {
        DropHub(key);  // it answered while every hub's place was taken
      }
    }
    if (route != Route::kCheck) continue;
    const bool newHub = intake_.Check(key, datagram, Now()) == HubIntake::Outcome::kNewHub;
    if (newHub) AsyncNewEquipment(NetAddress(sender.toString().toStdString(), port));
    if (intakeWatch_) intakeWatch_(newHub);
  }
}

void UDPDispatcherThread::AsyncNewEquipment(NetAddress hub) { emit NewEquipments(hub); }

void UDPDispatcherThread::NewLocalSocketConnection() {
  if (!localServer_) return;
  while (LLocalSocket* socket = localServer_->nextPendingConnection()) {
    if (!socket->waitForReadyRead(kIntroductionWaitMs)) {
      socket->close();
      delete socket;
      continue;
    }
    // The first packet is the text of the hub's address; it is consumed here and not sent on to
    // the hub.
    const QByteArray introduction = socket->ReadPacket();
    qDebug() << "SelfIntroduction:" << introduction.size();
    const NetAddress hub(introduction.toStdString());
    const std::uint64_t key = hub.GetKey();
    QByteArray early;
    if (!intake_.Link(key, early)) {
      // No hub of ours (any more): its equipment is on its way out.
      socket->close();
      delete socket;
      continue;
    }
    // A second helper for the same hub replaces the first. The old socket must leave
    // socketAddresses_ here, since the insert below overwrites only the entry in linkedSockets_.
    auto previous = linkedSockets_.find(key);
    if (previous != linkedSockets_.end()) {
      LLocalSocket* old = previous.value();
      socketAddresses_.remove(old);
      old->close();
      delete old;
    }
    connect(socket, &LLocalSocket::readyRead, this, &UDPDispatcherThread::localSocketReadyRead);
    linkedSockets_.insert(key, socket);
    socketAddresses_.insert(socket, hub);
    // Written before control returns to the event loop, so these bytes precede whatever
    // ReadDatagrams forwards later.
    if (!early.isEmpty()) socket->Write(early.constData(), early.size());
    emit EquipmentLocalSocketLinked(hub);
    // What the helper wrote before readyRead was connected.
    SendPackets(socket);
  }
}

void UDPDispatcherThread::localSocketReadyRead() {
  // The signal may have been queued by a socket closed and deleted since: it is only compared
  // with the sockets still filed, never used.
  const QObject* from = sender();
  for (auto it = socketAddresses_.begin(); it != socketAddresses_.end(); ++it) {
    if (static_cast<const QObject*>(it.key()) == from) {
      SendPackets(it.key());
      return;
    }
  }
}

void UDPDispatcherThread::SendPackets(LLocalSocket* socket) {
  auto address = socketAddresses_.find(socket);
  if (!socket || address == socketAddresses_.end()) return;
  // Noted once per batch, before sending, and even when no packet turns out to be waiting.
  intake_.Asked(address.value().GetKey(), Now());
  const QHostAddress hub(QString::fromStdString(address.value().GetAddress()));
  while (socket->NextPacketSize() > 0) {
    const QByteArray packet = socket->ReadPacket();
    // The packet has been read by now, so the queue still drains and the loop ends.
    if (!socket_) continue;  // no bound socket: the packet is dropped
    socket_->writeDatagram(packet, hub, address.value().GetPort());
    socket_->flush();
  }
}

void UDPDispatcherThread::Sweep() {
  for (std::uint64_t key : intake_.Expire(Now())) DropHub(key);
}

void UDPDispatcherThread::DropHub(std::uint64_t key) {
  // A hub can expire before a helper has linked to it; then there is no socket to close, but the
  // loss is still reported.
  auto linked = linkedSockets_.find(key);
  if (linked != linkedSockets_.end()) {
    LLocalSocket* socket = linked.value();
    linkedSockets_.erase(linked);
    socketAddresses_.remove(socket);
    socket->close();
    delete socket;
  }
  emit EquipmentLost(addressOf(key));
}

// Unlike DropHub, this closes the links without emitting EquipmentLost.
void UDPDispatcherThread::CleanEquipments() {
  for (LLocalSocket* socket : linkedSockets_) {
    socket->close();
    delete socket;
  }
  linkedSockets_.clear();
  socketAddresses_.clear();
  intake_.Clear();
}

void UDPDispatcherThread::BroadcastStopTransmission() {
  MsgCodec* codec = nullptr;
  if (!socket_ || !MsgCodecCreate(&codec, kmcp::kTamber)) return;
  std::uint32_t length = 0;
  const std::uint8_t* frame =
      MsgCodecBuildCommand(&codec, kmcp::kCmdStopStream, &length, nullptr, 0, kHubAddress);
  // The frame is copied because it has to outlive the codec, which is destroyed before sending.
  const QByteArray stop =
      frame ? QByteArray(reinterpret_cast<const char*>(frame), static_cast<int>(length))
            : QByteArray();
  MsgCodecDestroy(&codec);
  if (stop.isEmpty()) return;
  // UDP confirms no delivery, so the same frame is sent several times. The first failure gives up
  // the remaining repeats.
  for (int i = 0; i < kStopRepeats; ++i) {
    // The destination port is the socket's own local port number.
    const qint64 written = socket_->writeDatagram(stop, stopTarget_, socket_->localPort());
    bool ok = written == stop.size();
    // The event loop has already ended when this runs, so pending bytes are pushed out by hand,
    // with each wait bounded.
    while (ok && socket_->bytesToWrite() > 0)
      ok = socket_->waitForBytesWritten(kStopWriteWaitMs) && socket_->flush();
    if (ok && socket_->bytesToWrite() == 0) socket_->flush();
    if (!ok) {
      qDebug() << "Socket Error:" << socket_->errorString();
      return;
    }
  }
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
