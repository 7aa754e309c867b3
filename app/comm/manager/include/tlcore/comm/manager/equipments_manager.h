// The process-wide entry to device discovery. The mode word selects what runs:
//   0x01 legacy suits, 0x04 Tamber hubs, 0x10 Drivara hubs may be reported by the serial probe;
//   0x02 starts the serial-port manager; 0x08 the network dispatcher, whose hubs are listed after
//   the serial equipments.
//
//   EquipmentsManager* manager = EquipmentsManager::GetInstance();
//   manager->Initialize(0x12);                   // serial ports, Drivara hubs only
//   manager->SetEquipmentsDelegate(&session);    // arrivals and losses, on the GUI thread
//   manager->GetEquipments(list);                // also probes newly plugged ports
//   ...
//   manager->Release();                          // at shutdown
//
// The local address is the network dispatcher's: SetNetAddress runs its address rules whether or
// not it runs, and rebinds it while it does.
//
// Threads: every call on the GUI thread; the listeners are called there too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tlcore/comm/discovery/port_watcher.h"
#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/net_address.h"

namespace tlcore {
namespace comm {
namespace internal {
class SerialportManager;
class UdpDispatcher;
}  // namespace internal

class EquipmentsManager {
 public:
  class IEquipmentsDelegate {
   public:
    virtual void OnNewEquipment(Equipment* /*equipment*/) {}
    // The equipment is destroyed right after this returns.
    virtual void OnEquipmentLost(Equipment* /*equipment*/) {}
    virtual ~IEquipmentsDelegate() = default;
  };
  class IDelegate {
   public:
    virtual void OnNetAddressEvent(int /*event*/) {}
    virtual ~IDelegate() = default;
  };
  class Impl;

  static constexpr std::uint32_t kSerialPorts = 0x02;
  static constexpr std::uint32_t kNetwork = 0x08;
  static constexpr std::uint32_t kStartupMode = 0x12;

  // The process-wide manager over the machine's ports and the extra ports of the settings; its
  // implementation is made again after a failed Initialize. Null when memory runs out.
  static EquipmentsManager* GetInstance();

  // A manager of its own over the ports `lister` gives (device tests).
  explicit EquipmentsManager(internal::PortLister lister);
  ~EquipmentsManager();
  EquipmentsManager(const EquipmentsManager&) = delete;
  EquipmentsManager& operator=(const EquipmentsManager&) = delete;

  // Starts the transports of the mode. False, with the implementation gone, when one cannot
  // start.
  bool Initialize(std::uint32_t mode);
  // Empties `equipments`, then lists the current equipments.
  void GetEquipments(std::vector<Equipment*>& equipments);
  // Each returns the listener it replaces.
  IDelegate* SetDelegate(IDelegate* delegate);
  IEquipmentsDelegate* SetEquipmentsDelegate(IEquipmentsDelegate* delegate);
  IEquipmentsDelegate* GetEquipmentsDelegate() const;
  // The local address the network side binds to, or the replacement the address rules choose:
  // 0 in use, 1 changed, 2 filled in, 3 none available (a failed bind comes as event 4).
  int SetNetAddress(const NetAddress& address);
  NetAddress GetNetAddress() const;
  // Stops the network side, then the serial side, and destroys their equipments; once, at
  // shutdown. Afterwards the manager lists nothing and probes nothing until Initialize again.
  void Release();

  // The solver library's raw recording of every incoming device packet, through the provider the
  // solver layer installs (raw_export_provider.h). Uses no state of the manager, so it works
  // before Initialize. Start returns the file name the library reports; without a provider it
  // returns an empty name, and Stop does nothing.
  static std::string StartExportRawData();
  static void StopExportRawData();

  // The serial side, for the device setup and tests; null once the implementation is gone.
  internal::SerialportManager* GetSerialportManager() const;
  // The network side, for tests; null once the implementation is gone.
  internal::UdpDispatcher* GetUdpDispatcher() const;

 private:
  void EnsureImpl();

  internal::PortLister lister_;
  Impl* impl = nullptr;
};

}  // namespace comm
}  // namespace tlcore
