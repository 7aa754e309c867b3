// The network side of device discovery. Hubs that have been told this computer's address send
// their frames as UDP datagrams to it; the dispatcher's thread receives them on one socket bound
// to the local address, recognises a new hub by its first datagrams, and the dispatcher makes one
// UDPSocketEquipment per hub, whose helper reads the hub's datagrams from a local socket as it
// would read a serial port. It is announced to the delegate once that socket has linked. A hub
// that falls silent for 10 s, or does not answer its helper within 5 s, is reported lost and its
// equipment deleted; only hubs that have answered count against the cap of 16, so senders that
// merely look like hubs lock no real hub out. When the thread ends it tells every hub on the
// local port to stop streaming.
//
//   UdpDispatcher dispatcher;                  // a member of the equipments manager
//   int status = 0;
//   dispatcher.SetNetAddress(NetAddress("192.168.1.20", 7009), &status);
//   dispatcher.Start(&delegate);               // binds; reports the address status
//   ...
//   dispatcher.Stop();                         // stops every helper, then destroys them
//
// Without Start only the local-address rules run: SetNetAddress keeps and validates the address.
// Only one dispatcher may run in a process at a time: its thread owns the process's local-socket
// server.
//
// Threads: every operation, slot and delegate call on the GUI thread. The thread
// (UDPDispatcherThread) owns the UDP socket, the local-socket server and all routing; it hears of
// the address by value through a queued signal.
#pragma once

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QVector>
#include <cstdint>
#include <functional>
#include <vector>

#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/net_address.h"
#include "tlcore/comm/network/udp_socket_equipment.h"
#include "tlcore/comm/protocol/protocol.h"

namespace tlcore {
namespace comm {
namespace internal {

class UDPDispatcherThread;

class UdpDispatcher : public QObject {
  Q_OBJECT

 public:
  class IDelegate {
   public:
    virtual ~IDelegate() = default;
    virtual void OnNewEquipment(Equipment* /*equipment*/) {}
    virtual void OnEquipmentLost(Equipment* /*equipment*/) {}
    virtual void OnNetAddressEvent(int /*code*/) {}
  };

  // Address statuses: what SetNetAddress returns and the delegate hears.
  enum NetAddressEvent {
    kAddressInUse = 0,
    kAddressChanged = 1,
    kAddressFilledIn = 2,
    kNoLocalAddress = 3,
    kBindFailed = 4,
  };
  // 16 hubs that have answered their helpers and 32 that have not (yet).
  static constexpr int kMaxEquipments = 48;
  static constexpr std::uint16_t kDefaultPort = 7009;
  // Told, on the dispatcher's thread, of every datagram examined as maybe a hub's: true when it
  // made its sender a new hub. Lets a caller (a test) know when the senders have been decided.
  using IntakeWatch = std::function<void(bool newHub)>;

  explicit UdpDispatcher(QObject* parent = nullptr);
  // Stops when still running.
  ~UdpDispatcher() override;

  // Starts the thread, which binds the local address (or the one the address rules choose) and
  // reports its status. False when the thread cannot be made or one runs already.
  bool Start(IDelegate* delegate);
  // Ends the thread's event loop, stops every equipment's helper, deletes the equipments without
  // telling the delegate, and waits for the thread.
  void Stop();
  bool IsRunning() const { return thread_ != nullptr; }

  // Keeps the address (or the replacement the rules choose) and rebinds while running; the
  // status goes to *status (0 in use, 1 changed, 2 filled in, 3 none available).
  bool SetNetAddress(const NetAddress& address, int* status);
  NetAddress GetNetAddress() const { return localAddress_; }
  // Empties `equipments`, then lists the network equipments in creation order.
  void GetEquipments(std::vector<Equipment*>& equipments) const;

  // Where the thread's last act sends the stop command, at the local port; 255.255.255.255
  // unless changed (tests keep it on loopback). Read at Start.
  void SetStopBroadcastTarget(const QHostAddress& target) { stopTarget_ = target; }
  QHostAddress GetStopBroadcastTarget() const { return stopTarget_; }
  // Runs on each new equipment's helper before it starts. Read as equipment is made.
  void SetHelperSetup(UDPSocketEquipment::HelperSetup setup) { helperSetup_ = std::move(setup); }
  // The clock of the hubs' silence and answers, in milliseconds (tests move one by hand); the
  // steady clock unless set. Read at Start.
  void SetClock(MillisecondClock clock) { clock_ = std::move(clock); }
  // None unless set. Read at Start.
  void SetIntakeWatch(IntakeWatch watch) { intakeWatch_ = std::move(watch); }

 private slots:
  void AllocMocapEquipment(NetAddress hub);
  void EquipmentLocalSocketLinked(NetAddress hub);
  // Stops and deletes the hub's equipment, telling the delegate when it had been announced.
  void EquipmentLost(NetAddress hub);
  void HandleError(int code);

 private:
  // The address rules: keeps or replaces the stored address; `tellThread` rebinds a running one.
  bool ValidateNetAddress(int* status, bool tellThread);
  void TellThread();

  QVector<Equipment*> equipments_;
  QMap<quint64, Equipment*> equipmentMap_;
  QSet<quint64> announced_;  // hubs whose equipment the delegate has been told of
  UDPDispatcherThread* thread_ = nullptr;
  IDelegate* delegate_ = nullptr;
  NetAddress localAddress_{"", kDefaultPort};
  QHostAddress stopTarget_{QHostAddress::Broadcast};
  UDPSocketEquipment::HelperSetup helperSetup_;
  MillisecondClock clock_;
  IntakeWatch intakeWatch_;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
