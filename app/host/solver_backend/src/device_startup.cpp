/*
 * Brings an equipments manager up in its start-up mode and, when asked to connect first, connects
 * one Drivara hub: one already present, or one reported later. For that it takes the place of the
 * manager's earlier delegate, passes each event on to it, and puts it back in Stop. The connected_
 * field holds the hub whose connect was accepted and blocks further connects until that hub is
 * lost or Stop runs.
 */
#include "host/device_startup.h"

#include <QByteArray>
#include <QtGlobal>

#include <spdlog/logger.h>

#include <vector>

#include "tlbase/app_log.h"
#include "tlcore/comm/equipment/drivara_helper.h"

namespace tc = tlcore::comm;

bool DeviceStartup::ConnectFirstRequested() {
  return qgetenv("TELLUR_KINODE_CONNECT_FIRST") == "1";
}

DeviceStartup::DeviceStartup(tc::EquipmentsManager* manager, bool connectFirst)
    : manager_(manager), connectFirst_(connectFirst) {}

DeviceStartup::~DeviceStartup() { Stop(); }

bool DeviceStartup::Start(const NetAddress& hostAddress) {
  if (manager_ == nullptr || started_) return false;
  // The start-up mode leaves the network side off: only the local-address rules run.
  netAddressStatus_ = manager_->SetNetAddress(hostAddress);
  if (!manager_->Initialize(tc::EquipmentsManager::kStartupMode)) return false;
  started_ = true;
  if (attachBridge_ && !attachBridge_(manager_)) {
    Stop();
    return false;
  }
  if (connectFirst_) next_ = manager_->SetEquipmentsDelegate(this);
  std::vector<tc::Equipment*> present;
  manager_->GetEquipments(present);
  // Only the first equipment present is tried; if it is no Drivara hub, the connect waits for
  // OnNewEquipment.
  if (!present.empty()) Connect(present.front());
  return true;
}

void DeviceStartup::Stop() {
  if (!started_) return;
  started_ = false;
  manager_->Release();
  connected_ = nullptr;
  // A delegate that someone else has installed since Start is left in place.
  if (connectFirst_ && manager_->GetEquipmentsDelegate() == this) {
    manager_->SetEquipmentsDelegate(next_);
  }
  next_ = nullptr;
}

void DeviceStartup::OnNewEquipment(tc::Equipment* equipment) {
  if (next_ != nullptr) next_->OnNewEquipment(equipment);
  Connect(equipment);
}

void DeviceStartup::OnEquipmentLost(tc::Equipment* equipment) {
  if (next_ != nullptr) next_->OnEquipmentLost(equipment);
  if (equipment == connected_) connected_ = nullptr;
}

void DeviceStartup::Connect(tc::Equipment* equipment) {
  if (!connectFirst_ || connected_ != nullptr || equipment == nullptr) return;
  // The start-up mode reports Drivara hubs only; a hub streams from its connect on.
  if (equipment->family != tc::kDrivaraFamily) return;
  auto* hub = static_cast<tc::DrivaraHelper*>(equipment->GetHelper());
  if (hub == nullptr) return;
  if (prepareEquipment_) prepareEquipment_(equipment);
  // A refused connect leaves connected_ null, so the next equipment reported gets its turn.
  if (!hub->LtsConnect()) return;
  connected_ = equipment;
  tlbase::appLogger().info("Connecting the hub on {}", equipment->GetPortName());
}
