// The dispatcher's thread: its own event loop owns the UDP socket bound to the local address, the
// process's local-socket server, the dispatcher's ends of the linked local sockets and every
// per-hub buffer. Datagrams of a linked hub go into its local socket one packet each; packets the
// helper writes go back to the hub one datagram each.
//
// Threads: the object is moved to itself, so its slots and everything it owns run on the thread,
// after `started` until the end of `finished`; nothing here is touched by another thread. The GUI
// thread only constructs it, starts it, emits UpdateSocket, quits, waits and deletes it.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QThread>
#include <QUdpSocket>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "hub_intake.h"
#include "tlcore/comm/equipment/net_address.h"

namespace tlcore {
namespace comm {
namespace internal {

class LLocalServer;
class LLocalSocket;

class UDPDispatcherThread : public QThread {
  Q_OBJECT

 public:
  // `address` is bound at the start when `bind` holds, and `startStatus` reported once it is;
  // without `bind`, `startStatus` is reported at once. `intakeWatch`, when set, hears of every
  // datagram examined as maybe a hub's (UdpDispatcher::IntakeWatch), on this thread.
  UDPDispatcherThread(NetAddress address, bool bind, int startStatus, QHostAddress stopTarget,
                      std::function<void(bool newHub)> intakeWatch);
  ~UDPDispatcherThread() override;

  // After QThread::wait: returns once the thread's last act is over, through a lock that tools
  // see (Qt's own wait is invisible to the thread sanitizer, Qt not being built with it).
  void WaitForEnd();

 signals:
  void UpdateSocket(NetAddress address);
  void NewEquipments(NetAddress hub);
  void EquipmentLocalSocketLinked(NetAddress hub);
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

 private:
  // Sends every packet the helper has written to the socket's hub.
  void SendPackets(LLocalSocket* socket);

  QThread* home_;  // the creator's thread, to which the object returns at the end
  NetAddress startAddress_;
  bool bindAtStart_;
  int startStatus_;
  QHostAddress stopTarget_;
  std::function<void(bool newHub)> intakeWatch_;

  QUdpSocket* socket_ = nullptr;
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
