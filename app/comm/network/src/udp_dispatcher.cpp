/*
 * Turns what the dispatcher's thread reports into equipment objects on the GUI thread. A
 * recognised hub gets its equipment first, is announced once its local socket has linked, and is
 * removed when reported lost. The list keeps creation order and the map finds a hub by address
 * key, so both must change together. The address rules also live here, and their result reaches
 * the thread through its constructor or, while it runs, a signal.
 */
#include "tlcore/comm/network/udp_dispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <new>

#include "udp_dispatcher_thread.h"

namespace tlcore {
namespace comm {
namespace internal {

// 16 + 32 = 48. With a smaller cap here, AllocMocapEquipment would refuse hubs that the thread has
// accepted.
static_assert(UdpDispatcher::kMaxEquipments == HubIntake::kMaxHubs + HubIntake::kMaxWaitingHubs,
              "an equipment for every hub the thread may recognise");

UdpDispatcher::UdpDispatcher(QObject* parent) : QObject(parent) {
  // Queued signals copy their arguments, so Qt must know the type before the connections are used.
  qRegisterMetaType<NetAddress>("NetAddress");
}

UdpDispatcher::~UdpDispatcher() { Stop(); }

bool UdpDispatcher::Start(IDelegate* delegate) {
  if (thread_) return false;
  delegate_ = delegate;
  // The address rules run here, on the GUI thread that owns the address; the thread gets the
  // result by value.
  int status = kAddressInUse;
  bool bind = true;
  // A usable address skips the rules and keeps the status "in use". The thread is not told here
  // because it does not exist yet; it receives the outcome when constructed.
  if (localAddress_.IsEmpty() || !localAddress_.IsAvailable())
    bind = ValidateNetAddress(&status, false);
  thread_ = new (std::nothrow)
      UDPDispatcherThread(localAddress_, bind, status, stopTarget_, clock_, intakeWatch_);
  if (!thread_) return false;
  connect(thread_, &UDPDispatcherThread::NewEquipments, this, &UdpDispatcher::AllocMocapEquipment,
          Qt::QueuedConnection);
  connect(thread_, &UDPDispatcherThread::EquipmentLocalSocketLinked, this,
          &UdpDispatcher::EquipmentLocalSocketLinked, Qt::QueuedConnection);
  connect(thread_, &UDPDispatcherThread::EquipmentLost, this, &UdpDispatcher::EquipmentLost,
          Qt::QueuedConnection);
  connect(thread_, &UDPDispatcherThread::Error, this, &UdpDispatcher::HandleError,
          Qt::QueuedConnection);
  thread_->start(QThread::InheritPriority);
  return true;
}

void UdpDispatcher::Stop() {
  if (!thread_) return;
  thread_->quit();
  // Every helper is asked first, so that their threads wind down together.
  for (Equipment* equipment : equipments_) static_cast<UDPSocketEquipment*>(equipment)->Stop();
  for (Equipment* equipment : equipments_) delete equipment;
  equipments_.clear();
  equipmentMap_.clear();
  announced_.clear();
  // quit merely asks the event loop to end, and a QThread must not be deleted while it is still
  // running.
  thread_->wait();
  thread_->WaitForEnd();
  delete thread_;
  thread_ = nullptr;
  // What the thread queued for this object before it ended belongs to a run that is over.
  QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

// An empty address is filled in, an available one kept, and one this computer no longer has
// replaced by a local one. FindLocalIPv4Address writes into localAddress_, so the thread must be
// told after it, not before.
bool UdpDispatcher::ValidateNetAddress(int* status, bool tellThread) {
  if (localAddress_.IsEmpty()) {
    if (!NetAddress::FindLocalIPv4Address(localAddress_)) {
      *status = kNoLocalAddress;
      return false;
    }
    *status = kAddressFilledIn;
    if (tellThread) TellThread();
    return true;
  }
  if (localAddress_.IsAvailable()) {
    *status = kAddressInUse;
    return true;
  }
  if (NetAddress::FindLocalIPv4Address(localAddress_)) {
    *status = kAddressChanged;
    if (tellThread) TellThread();
    return true;
  }
  // The unusable address is cleared, so the next call takes the empty branch and searches again.
  localAddress_.SetAddress("");
  *status = kNoLocalAddress;
  if (tellThread) TellThread();
  return false;
}

void UdpDispatcher::TellThread() {
  if (thread_) emit thread_->UpdateSocket(localAddress_);
}

bool UdpDispatcher::SetNetAddress(const NetAddress& address, int* status) {
  int ignored = 0;
  if (!status) status = &ignored;
  // A new, usable address is stored and sent to the thread. The same non-empty address returns at
  // once, without a rebind or a check that it is still available. The rest goes to the rules:
  // setting an empty address over an empty one gives status 2 if a local address is found, else 3.
  if (address != localAddress_) {
    localAddress_ = address;
    if (localAddress_.IsAvailable() && !localAddress_.IsEmpty()) {
      TellThread();
      *status = kAddressChanged;
      return true;
    }
  } else if (!localAddress_.IsEmpty()) {
    *status = kAddressInUse;
    return true;
  }
  return ValidateNetAddress(status, true);
}

void UdpDispatcher::GetEquipments(std::vector<Equipment*>& equipments) const {
  equipments.clear();
  equipments.insert(equipments.end(), equipments_.begin(), equipments_.end());
}

// A repeated report for a hub is ignored. If no equipment results, the hub's socket never links,
// so HubIntake gives it up 5000 ms after recognition.
void UdpDispatcher::AllocMocapEquipment(NetAddress hub) {
  if (!thread_ || equipments_.size() >= kMaxEquipments || equipmentMap_.contains(hub.GetKey()))
    return;
  auto* equipment = new (std::nothrow) UDPSocketEquipment(hub, helperSetup_);
  if (!equipment) return;
  if (!equipment->Initialize()) {
    delete equipment;
    return;
  }
  equipments_.append(equipment);
  equipmentMap_.insert(hub.GetKey(), equipment);
}

void UdpDispatcher::EquipmentLocalSocketLinked(NetAddress hub) {
  Equipment* equipment = equipmentMap_.value(hub.GetKey(), nullptr);
  // The hub may have been lost, or its equipment may have failed to start, before this queued call
  // ran.
  if (!equipment) return;
  announced_.insert(hub.GetKey());
  if (delegate_) delegate_->OnNewEquipment(equipment);
}

void UdpDispatcher::EquipmentLost(NetAddress hub) {
  // Taken out of the map and the list before the delegate hears of it, so GetEquipments no longer
  // lists it during that call. The pointer stays valid until OnEquipmentLost returns; the delegate
  // must not keep it.
  Equipment* equipment = equipmentMap_.take(hub.GetKey());
  if (!equipment) return;
  equipments_.removeOne(equipment);
  static_cast<UDPSocketEquipment*>(equipment)->Stop();
  if (announced_.remove(hub.GetKey()) && delegate_) delegate_->OnEquipmentLost(equipment);
  delete equipment;
}

void UdpDispatcher::HandleError(int code) {
  if (delegate_) delegate_->OnNetAddressEvent(code);
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
