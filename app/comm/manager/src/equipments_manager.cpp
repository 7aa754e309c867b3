/*
 * Joins the serial and network transports behind one object that starts, lists and stops them by
 * the bits of a mode word. Both report to a single Impl, which passes their events to the
 * listeners set at that moment. The Impl holds the transports, the listeners and the mode; a
 * failed Initialize deletes it, and calls that need it then return null, false, an empty result or
 * an error status.
 */
#include "tlcore/comm/manager/equipments_manager.h"

#include <mutex>
#include <new>

#include "tlcore/comm/discovery/serialport_manager.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/comm/manager/raw_export_provider.h"
#include "tlcore/comm/network/udp_dispatcher.h"

namespace tlcore {
namespace comm {

// Passes both transports' arrivals and losses on to the equipments listener, and the network
// side's address statuses to the address listener. Members go in reverse: the dispatcher first.
class EquipmentsManager::Impl : public internal::UdpDispatcher::IDelegate,
                                public internal::SerialportManager::IDelegate {
 public:
  explicit Impl(internal::PortLister lister) : serialportManager(std::move(lister)) {}

  void OnNewEquipment(Equipment* equipment) override {
    if (equipmentsDelegate) equipmentsDelegate->OnNewEquipment(equipment);
  }
  void OnEquipmentLost(Equipment* equipment) override {
    if (equipmentsDelegate) equipmentsDelegate->OnEquipmentLost(equipment);
  }
  void OnNetAddressEvent(int code) override {
    if (delegate) delegate->OnNetAddressEvent(code);
  }

  EquipmentsManager::IDelegate* delegate = nullptr;
  IEquipmentsDelegate* equipmentsDelegate = nullptr;
  internal::SerialportManager serialportManager;
  internal::UdpDispatcher udpDispatcher;
  // 0xFFFF means not initialized. It has both transport bits set, so it must be ruled out before a
  // bit is tested.
  std::uint32_t mode = 0xFFFF;
};

EquipmentsManager* EquipmentsManager::GetInstance() {
  static EquipmentsManager manager(internal::PortLister(internal::ListPresentPorts));
  // A Tamber hub told to stream to "this computer" is given the address kept here.
  static std::once_flag once;
  // The lambda asks the manager whenever it is called, so it gives the current address, or an
  // empty one while there is no Impl.
  std::call_once(once, [] {
    internal::TamberHelperImpl::SetLocalAddressSource([] { return manager.GetNetAddress(); });
  });
  // Runs on each call, not once: this is what brings the Impl back after a failed Initialize. A
  // manager constructed directly has no such way back.
  manager.EnsureImpl();
  return manager.impl ? &manager : nullptr;
}

EquipmentsManager::EquipmentsManager(internal::PortLister lister) : lister_(std::move(lister)) {
  EnsureImpl();
}

EquipmentsManager::~EquipmentsManager() { delete impl; }

void EquipmentsManager::EnsureImpl() {
  // Passes a copy of lister_, which may be needed for another Impl.
  if (!impl) impl = new (std::nothrow) Impl(lister_);
}

bool EquipmentsManager::Initialize(std::uint32_t mode) {
  if (!impl) return false;
  impl->mode = mode;
  bool started = true;
  if (mode & kNetwork) started = impl->udpDispatcher.Start(impl);
  // The serial side starts only after the network side has succeeded, and gets the mode without
  // the transport bits: 0x12 becomes 0x10.
  if (started && (mode & kSerialPorts))
    started = impl->serialportManager.Start(impl, mode & ~(kSerialPorts | kNetwork));
  if (!started) {
    // Takes down a network side that did start, and the listeners with it; they must be set again
    // on the next Impl.
    delete impl;
    impl = nullptr;
  }
  return started;
}

void EquipmentsManager::GetEquipments(std::vector<Equipment*>& equipments) {
  // Cleared before the checks, so the caller keeps no old pointers even when nothing is listed.
  equipments.clear();
  if (!impl || impl->mode == 0xFFFF) return;
  if (impl->mode & kSerialPorts) impl->serialportManager.GetEquipments(equipments);
  if (impl->mode & kNetwork) {
    std::vector<Equipment*> network;
    impl->udpDispatcher.GetEquipments(network);
    equipments.insert(equipments.end(), network.begin(), network.end());
  }
}

EquipmentsManager::IDelegate* EquipmentsManager::SetDelegate(IDelegate* delegate) {
  // Null here means the listener was not stored; below, it means there was none before.
  if (!impl) return nullptr;
  IDelegate* previous = impl->delegate;
  impl->delegate = delegate;
  return previous;
}

EquipmentsManager::IEquipmentsDelegate* EquipmentsManager::SetEquipmentsDelegate(
    IEquipmentsDelegate* delegate) {
  if (!impl) return nullptr;
  IEquipmentsDelegate* previous = impl->equipmentsDelegate;
  impl->equipmentsDelegate = delegate;
  return previous;
}

EquipmentsManager::IEquipmentsDelegate* EquipmentsManager::GetEquipmentsDelegate() const {
  return impl ? impl->equipmentsDelegate : nullptr;
}

int EquipmentsManager::SetNetAddress(const NetAddress& address) {
  // The answer when there is no Impl; otherwise the dispatcher is given the variable to fill.
  int status = internal::UdpDispatcher::kNoLocalAddress;
  if (impl) impl->udpDispatcher.SetNetAddress(address, &status);
  return status;
}

NetAddress EquipmentsManager::GetNetAddress() const {
  return impl ? impl->udpDispatcher.GetNetAddress() : NetAddress();
}

void EquipmentsManager::Release() {
  // Makes a second Release do nothing, since the first sets this mode. The Impl and its listeners
  // remain for another Initialize.
  if (!impl || impl->mode == 0xFFFF) return;
  if (impl->mode & kNetwork) impl->udpDispatcher.Stop();
  if (impl->mode & kSerialPorts) impl->serialportManager.Stop();
  // Released as before Initialize: a later listing (a window's teardown asking which equipments
  // still carry its listener) finds nothing and probes no port; a probe started now would outlive
  // the shutdown and make an equipment nobody stops.
  impl->mode = 0xFFFF;
}

std::string EquipmentsManager::StartExportRawData() {
  // Loaded once, so the test and the call use the same provider.
  IRawExportProvider* provider = getRawExportProvider();
  return provider ? provider->StartExportRawData() : std::string();
}

void EquipmentsManager::StopExportRawData() {
  if (IRawExportProvider* provider = getRawExportProvider()) provider->StopExportRawData();
}

internal::SerialportManager* EquipmentsManager::GetSerialportManager() const {
  return impl ? &impl->serialportManager : nullptr;
}

internal::UdpDispatcher* EquipmentsManager::GetUdpDispatcher() const {
  return impl ? &impl->udpDispatcher : nullptr;
}

}  // namespace comm
}  // namespace tlcore
