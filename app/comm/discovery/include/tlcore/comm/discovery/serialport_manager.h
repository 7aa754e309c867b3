// Keeps track of the serial ports: every new free port is probed on the process-wide thread
// pool, a port whose device answers with an accepted family becomes a SerialportEquipment that
// the delegate is told of, and a port that goes away ends its equipment.
//
// The configured ports (those the settings name, "Settings/Advanced/ExtraSerialPorts") are where
// the user says a device is: each of their probes starts at once on a thread of its own, never
// queued behind the probes of the machine's other ports, which may each wait out the probe's
// bound on a silent port; and a probe of one that finds nothing is made again a second later
// while the port is present, so that a device that could not answer within the bound (starting,
// or on a machine too busy) is still found.
//
//   SerialportManager manager;                 // a member of the equipments manager
//   manager.Start(&delegate, 0x10);            // Drivara hubs only
//   manager.GetEquipments(list);               // also probes ports not known yet
//   ...
//   manager.Stop();                            // stops every helper, then destroys them
//
// Threads: everything here runs on the GUI thread, which owns the lists (no lock). Probes run on
// pool threads and touch only their own port; each result comes back as a queued call.
#pragma once

#include <QObject>
#include <cstdint>
#include <utility>
#include <vector>

#include "tlcore/comm/discovery/family_probe.h"
#include "tlcore/comm/discovery/port_watcher.h"
#include "tlcore/comm/discovery/serialport_equipment.h"

namespace tlcore {
namespace comm {
namespace internal {

class SerialportManager : public QObject {
  Q_OBJECT

 public:
  class IDelegate {
   public:
    virtual ~IDelegate() = default;
    virtual void OnNewEquipment(Equipment* /*equipment*/) {}
    // The equipment is destroyed right after this returns.
    virtual void OnEquipmentLost(Equipment* /*equipment*/) {}
  };

  // `lister` gives the present ports; the default lists Qt's ports and the extra ports of the
  // settings.
  explicit SerialportManager(PortLister lister = ListPresentPorts, QObject* parent = nullptr);
  // Releases the lists only; Stop destroys the equipments.
  ~SerialportManager() override;

  bool Start(IDelegate* delegate, std::uint32_t familyMask);
  void Stop();
  // Appends the equipments on the present ports and starts probes on ports not known yet.
  void GetEquipments(std::vector<Equipment*>& equipments);
  // Which ports are configured; the default lists the settings' extra ports.
  void SetConfiguredPorts(PortLister configured) { configured_ = std::move(configured); }
  // How long the probes started from now on wait; the default is the product's.
  void SetProbeBounds(const ProbeBounds& bounds) { probeBounds_ = bounds; }

  std::uint32_t FamilyMask() const { return familyMask_; }
  bool IsChecking(const SerialPortDescription& port) const;
  std::size_t CheckingCount() const { return checkingPorts_.size(); }
  // The watcher of appearing and disappearing ports, null until Start.
  PortWatcher* Notification() const { return notification_; }

 private slots:
  void deviceDiscovered(const tlcore::comm::internal::SerialPortDescription& port);
  void deviceRemoved(const tlcore::comm::internal::SerialPortDescription& port);
  void DeviceHasBeenChecked(tlcore::comm::EquipmentInfo* pDeviceInfo,
                            const tlcore::comm::internal::SerialPortDescription& serialPortInfo);

 private:
  // The port's equipment, or null after starting a probe on it when none is running.
  SerialportEquipment* CheckPort(const SerialPortDescription& port);
  bool IsConfigured(const SerialPortDescription& port) const;
  // A second from now, a new probe of the port when it is still present and unknown.
  void ProbeAgainLater(const SerialPortDescription& port);

  std::vector<SerialportEquipment*> equipments_;
  std::vector<SerialPortDescription> equipmentPorts_;  // parallel to equipments_
  std::vector<SerialPortDescription> checkingPorts_;
  PortWatcher* notification_ = nullptr;  // owned as a child
  IDelegate* delegate_ = nullptr;
  std::uint32_t familyMask_ = 5;
  PortLister lister_;
  PortLister configured_ = ListExtraPorts;
  ProbeBounds probeBounds_;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore

Q_DECLARE_METATYPE(tlcore::comm::EquipmentInfo*)
