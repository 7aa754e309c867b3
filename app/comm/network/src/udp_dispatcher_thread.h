// The dispatcher's thread: its own event loop owns the UDP socket bound to the local address, the
// process's local-socket server, the dispatcher's ends of the linked local sockets and every
// per-hub buffer. Datagrams of a linked hub go into its local socket one packet each; packets the
// helper writes go back to the hub one datagram each. Now and then (kSweepMs) it forgets the hubs
// that fell silent or did not answer their helpers in time (see HubIntake) and reports each lost.
//
// Threads: the object is moved to itself, so its slots and everything it owns run on the thread,
// after `started` until the end of `finished`; nothing here is touched by another thread. The GUI
// thread only constructs it, starts it, emits UpdateSocket, quits, waits and deletes it.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "hub_intake.h"
#include "tlcore/comm/equipment/net_address.h"
#include "tlcore/comm/protocol/protocol.h"

namespace tlcore {
namespace comm {
namespace internal {

class LLocalServer;
class LLocalSocket;

class UDPDispatcherThread : public QThread {
  Q_OBJECT

 public:
  // How often the hubs' times are looked at, in real time; the times themselves are the clock's.
  static constexpr int kSweepMs = 250;

  // `address` is bound at the start when `bind` holds, and `startStatus` reported once it is;
  // without `bind`, `startStatus` is reported at once. The hubs' silence and answers are timed on
  // `clock` (the steady clock when empty). `intakeWatch`, when set, hears of every datagram
  // examined as maybe a hub's (UdpDispatcher::IntakeWatch), on this thread.
  UDPDispatcherThread(NetAddress address, bool bind, int startStatus, QHostAddress stopTarget,
                      MillisecondClock clock = {},
                      std::function<void(bool newHub)> intakeWatch = {});
  ~UDPDispatcherThread() override;

  // After QThread::wait: returns once the thread's last act is over, through a lock that tools
  // see (Qt's own wait is invisible to the thread sanitizer, Qt not being built with it).
  void WaitForEnd();

 signals:
  void UpdateSocket(NetAddress address);
  void NewEquipments(NetAddress hub);
  void EquipmentLocalSocketLinked(NetAddress hub);
  // The hub fell silent or did not answer its helper in time: it is forgotten here, its local
  // socket closed.
  void EquipmentLost(NetAddress hub);
  void Error(int code);

 private slots:
  void started_handle();
  void finished_handle();
  bool UpdateSocket_Internal(NetAddress address);
  void NewLocalSocketConnection();
  void localSocketReadyRead();
  void AsyncNewEquipment(NetAddress hub);
  void CleanEquipments();
  void BroadcastStopTransmission();
  void ReadDatagrams();
  void Sweep();

 private:
  // Sends every packet the helper has written to the socket's hub.
  void SendPackets(LLocalSocket* socket);
  // Forgets a hub the intake has let go: its local socket closes, and it is reported lost.
  void DropHub(std::uint64_t key);
  HubIntake::Milliseconds Now() const { return clock_(); }

  QThread* home_;  // the creator's thread, to which the object returns at the end
  NetAddress startAddress_;
  bool bindAtStart_;
  int startStatus_;
  QHostAddress stopTarget_;
  MillisecondClock clock_;
  std::function<void(bool newHub)> intakeWatch_;

  QUdpSocket* socket_ = nullptr;
  QTimer* sweep_ = nullptr;
  LLocalServer* localServer_ = nullptr;
  QMap<LLocalSocket*, NetAddress> socketAddresses_;
  QMap<quint64, LLocalSocket*> linkedSockets_;
  HubIntake intake_;
  std::vector<char> buffer_;

  std::mutex endMutex_;  // guards ended_: set by the thread's last act, read by the creator
  std::condition_variable endCondition_;
  bool ended_ = false;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
