/*
 * Turns present ports into running equipments. A port from GetEquipments or from the watcher goes
 * to CheckPort, which returns its equipment or starts a probe; the result arrives later in
 * DeviceHasBeenChecked, which creates the equipment and tells the delegate. equipmentPorts_ and
 * equipments_ share their indexes, so both must change together. A non-null notification_ also
 * marks the manager as running, which the delayed new probes depend on.
 */
#include "tlcore/comm/discovery/serialport_manager.h"

#include <QDebug>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <new>

#include "equipment_test_task.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

template <class List>
auto FindEqual(List& ports, const SerialPortDescription& port) {
  return std::find(ports.begin(), ports.end(), port);
}

constexpr int kProbeAgainMs = 1000;
// A probe of a silent port holds its thread while it waits, so 64 configured ports can be probed
// at once and a 65th would queue.
constexpr int kConfiguredProbeThreads = 64;

// The threads of the configured ports' probes. Never destroyed: a probe still running when the
// program ends must not hold the end up.
QThreadPool* configuredPortProbes() {
  static QThreadPool* const pool = [] {
    auto* probes = new QThreadPool;
    probes->setMaxThreadCount(kConfiguredProbeThreads);
    return probes;
  }();
  return pool;
}

}  // namespace

SerialportManager::SerialportManager(PortLister lister, QObject* parent)
    : QObject(parent), lister_(std::move(lister)) {
  // Queued signals copy their arguments through Qt's meta-type system, so the types are registered
  // before a probe can report.
  qRegisterMetaType<SerialportEquipment*>("tlcore::comm::SerialportEquipment*");
  qRegisterMetaType<Equipment*>("tlcore::comm::Equipment*");
  qRegisterMetaType<EquipmentInfo*>("tlcore::comm::EquipmentInfo*");
  RegisterSerialPortDescriptionType();
}

SerialportManager::~SerialportManager() = default;

bool SerialportManager::Start(IDelegate* delegate, std::uint32_t familyMask) {
  delegate_ = delegate;
  notification_ = new PortWatcher(lister_, this);
  connect(notification_, &PortWatcher::deviceDiscovered, this,
          &SerialportManager::deviceDiscovered);
  connect(notification_, &PortWatcher::deviceRemoved, this, &SerialportManager::deviceRemoved);
  if (!notification_->Start()) qDebug() << "Setup Notification Failed...";
  // Still in time for the first probe: the watcher's Start only records the present ports, and its
  // timer fires later from the event loop.
  familyMask_ = familyMask;
  return true;
}

void SerialportManager::Stop() {
  // The watcher goes first: no port is then announced during the teardown, and the null pointer
  // keeps delayed new probes from starting.
  delete notification_;
  notification_ = nullptr;
  // Every helper is asked first, so that their threads wind down together.
  for (SerialportEquipment* equipment : equipments_) equipment->RequestStop();
  for (SerialportEquipment* equipment : equipments_) delete equipment;
  equipments_.clear();
  equipmentPorts_.clear();
}

void SerialportManager::GetEquipments(std::vector<Equipment*>& equipments) {
  const PortList ports = lister_ ? lister_() : PortList();
  qDebug() << "Serial ports:" << ports.size();
  for (const SerialPortDescription& port : ports) qDebug() << port.portName;
  // A port held by a running equipment is found again by the equality search, busy or not.
  for (const SerialPortDescription& port : ports)
    if (SerialportEquipment* equipment = CheckPort(port)) equipments.push_back(equipment);
}

bool SerialportManager::IsChecking(const SerialPortDescription& port) const {
  return std::find(checkingPorts_.begin(), checkingPorts_.end(), port) != checkingPorts_.end();
}

SerialportEquipment* SerialportManager::CheckPort(const SerialPortDescription& port) {
  auto known = FindEqual(equipmentPorts_, port);
  if (known != equipmentPorts_.end()) return equipments_[known - equipmentPorts_.begin()];
  // The running probe will report for this port; a second one would compete with it for the
  // device.
  if (IsChecking(port)) return nullptr;
  checkingPorts_.push_back(port);
  auto* task = new EquipmentTestTask(port, familyMask_, probeBounds_);
  // Connected before the pool has the task, so even a probe that ends at once has a receiver.
  connect(task, &EquipmentTestTask::sigDeviceHasBeenChecked, this,
          &SerialportManager::DeviceHasBeenChecked);
  QThreadPool* pool = IsConfigured(port) ? configuredPortProbes() : QThreadPool::globalInstance();
  pool->start(task, 0);
  return nullptr;
}

bool SerialportManager::IsConfigured(const SerialPortDescription& port) const {
  if (!configured_) return false;
  // Asked again on each call, so changed settings count without a restart of the manager.
  const PortList named = configured_();
  return std::any_of(named.begin(), named.end(), [&](const SerialPortDescription& p) {
    return p.systemLocation == port.systemLocation;
  });
}

void SerialportManager::ProbeAgainLater(const SerialPortDescription& port) {
  if (notification_ == nullptr) return;  // stopped
  // With `this` as the context the call is dropped when the manager is destroyed first. The port
  // is captured by value because the reference may not outlive the second.
  QTimer::singleShot(kProbeAgainMs, this, [this, port] {
    if (notification_ == nullptr || !lister_) return;
    const PortList present = lister_();
    if (FindEqual(present, port) != present.end()) CheckPort(port);
  });
}

void SerialportManager::deviceDiscovered(const SerialPortDescription& port) {
  const bool known =
      std::any_of(equipmentPorts_.begin(), equipmentPorts_.end(),
                  [&](const SerialPortDescription& p) { return p.portName == port.portName; });
  if (known) return;
  // For a port not known yet this is null, and its equipment is announced later from
  // DeviceHasBeenChecked.
  if (SerialportEquipment* equipment = CheckPort(port))
    if (delegate_) delegate_->OnNewEquipment(equipment);
}

void SerialportManager::deviceRemoved(const SerialPortDescription& port) {
  auto found =
      std::find_if(equipmentPorts_.begin(), equipmentPorts_.end(),
                   [&](const SerialPortDescription& p) { return p.portName == port.portName; });
  if (found == equipmentPorts_.end()) return;
  const auto index = found - equipmentPorts_.begin();
  SerialportEquipment* equipment = equipments_[index];
  if (!equipment->RequestStop()) return;
  // The delegate is told while the equipment is still alive and listed; only then do both lists
  // lose the same index and the object goes.
  if (delegate_) delegate_->OnEquipmentLost(equipment);
  equipments_.erase(equipments_.begin() + index);
  equipmentPorts_.erase(equipmentPorts_.begin() + index);
  delete equipment;
}

void SerialportManager::DeviceHasBeenChecked(EquipmentInfo* pDeviceInfo,
                                             const SerialPortDescription& serialPortInfo) {
  // Cleared first, or CheckPort would refuse the new probe that a configured port gets a second
  // later. Another silent port can be probed again by the next GetEquipments.
  auto checking = FindEqual(checkingPorts_, serialPortInfo);
  if (checking != checkingPorts_.end()) checkingPorts_.erase(checking);
  if (!pDeviceInfo) {
    if (IsConfigured(serialPortInfo)) ProbeAgainLater(serialPortInfo);
    return;
  }
  std::unique_ptr<EquipmentInfo> info(pDeviceInfo);  // freed here when no equipment takes it
  auto* equipment = new (std::nothrow) SerialportEquipment(std::move(info));
  if (!equipment) {
    qDebug() << "Memory is no enough...";
    return;
  }
  if (!equipment->Initialize()) {
    delete equipment;
    qDebug() << "Equipment init fail...";
    return;
  }
  // Listed before the delegate hears of it, so that a GetEquipments call made from the delegate
  // finds the equipment instead of starting another probe.
  equipmentPorts_.push_back(serialPortInfo);
  equipments_.push_back(equipment);
  if (delegate_) delegate_->OnNewEquipment(equipment);
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
