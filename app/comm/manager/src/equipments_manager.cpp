#include "tlcore/comm/manager/equipments_manager.h"

#include <mutex>
#include <new>

#include "tlcore/comm/discovery/serialport_manager.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/comm/manager/raw_export_provider.h"

namespace tlcore {
namespace comm {

// Passes the transports' arrivals and losses on to the equipments listener.
class EquipmentsManager::Impl : public internal::SerialportManager::IDelegate {
 public:
  explicit Impl(internal::PortLister lister) : serialportManager(std::move(lister)) {}

  void OnNewEquipment(Equipment* equipment) override {
    if (equipmentsDelegate) equipmentsDelegate->OnNewEquipment(equipment);
  }
  void OnEquipmentLost(Equipment* equipment) override {
    if (equipmentsDelegate) equipmentsDelegate->OnEquipmentLost(equipment);
  }

  EquipmentsManager::IDelegate* delegate = nullptr;
  IEquipmentsDelegate* equipmentsDelegate = nullptr;
  internal::SerialportManager serialportManager;
  NetAddress netAddress;  // kept for the network side
  std::uint32_t mode = 0xFFFF;
};

EquipmentsManager* EquipmentsManager::GetInstance() {
  static EquipmentsManager manager(internal::PortLister(internal::ListPresentPorts));
  // A Tamber hub told to stream to "this computer" is given the address kept here.
  static std::once_flag once;
  std::call_once(once, [] {
    internal::TamberHelperImpl::SetLocalAddressSource([] { return manager.GetNetAddress(); });
  });
  manager.EnsureImpl();
  return manager.impl ? &manager : nullptr;
}

EquipmentsManager::EquipmentsManager(internal::PortLister lister) : lister_(std::move(lister)) {
  EnsureImpl();
}

EquipmentsManager::~EquipmentsManager() { delete impl; }

void EquipmentsManager::EnsureImpl() {
  if (!impl) impl = new (std::nothrow) Impl(lister_);
}

bool EquipmentsManager::Initialize(std::uint32_t mode) {
  if (!impl) return false;
  impl->mode = mode;
  bool started = true;
  // The network dispatcher is not part of this build: a mode that asks for it cannot start.
  if (mode & kNetwork) started = false;
  if (started && (mode & kSerialPorts))
    started = impl->serialportManager.Start(impl, mode & ~(kSerialPorts | kNetwork));
  if (!started) {
    delete impl;
    impl = nullptr;
  }
  return started;
}

void EquipmentsManager::GetEquipments(std::vector<Equipment*>& equipments) {
  equipments.clear();
  if (impl && impl->mode != 0xFFFF && (impl->mode & kSerialPorts))
    impl->serialportManager.GetEquipments(equipments);
}

EquipmentsManager::IDelegate* EquipmentsManager::SetDelegate(IDelegate* delegate) {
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
  if (impl) impl->netAddress = address;
  return 0;
}

NetAddress EquipmentsManager::GetNetAddress() const {
  return impl ? impl->netAddress : NetAddress();
}

void EquipmentsManager::Release() {
  if (impl && impl->mode != 0xFFFF && (impl->mode & kSerialPorts)) impl->serialportManager.Stop();
}

std::string EquipmentsManager::StartExportRawData() {
  IRawExportProvider* provider = getRawExportProvider();
  return provider ? provider->StartExportRawData() : std::string();
}

void EquipmentsManager::StopExportRawData() {
  if (IRawExportProvider* provider = getRawExportProvider()) provider->StopExportRawData();
}

internal::SerialportManager* EquipmentsManager::GetSerialportManager() const {
  return impl ? &impl->serialportManager : nullptr;
}

}  // namespace comm
}  // namespace tlcore
