// The program's start and stop of the device layer. Start gives the equipments manager the host
// address of the settings, starts it in the start-up mode (serial ports, Drivara hubs only) and
// lists the equipments once, so that the ports present already are probed too. The device bridge
// attaches itself right after the manager starts (setAttachBridge), registering as the equipments
// listener. An equipment is prepared (setPrepareEquipment: the bridge makes its extension) before
// it is asked to connect, so that the connect result finds the bridge listening and gives the
// equipment its actors.
//
// Connecting is the device list's job. Until the program has one, the environment variable
// TELLUR_KINODE_CONNECT_FIRST=1 (a development aid; `make run` sets it) makes this object connect
// the first equipment that appears, and the next one once that one is gone. It then stands in
// front of the listener that was registered before it and passes every announcement on to it
// first.
//
// The manager's net-address statuses go to the net-address listener: the one that setting the
// host address gave at Start, then, once the manager runs, every status it reports (this object
// is its delegate until Stop). GUI thread only, like the manager.
#pragma once

#include <functional>

#include "tlcore/comm/manager/equipments_manager.h"

class DeviceStartup : public tlcore::comm::EquipmentsManager::IEquipmentsDelegate,
                      public tlcore::comm::EquipmentsManager::IDelegate {
 public:
  // Whether the development variable asks for the first equipment to be connected.
  static bool ConnectFirstRequested();

  DeviceStartup(tlcore::comm::EquipmentsManager* manager, bool connectFirst);
  // Stops when still started.
  ~DeviceStartup() override;
  DeviceStartup(const DeviceStartup&) = delete;
  DeviceStartup& operator=(const DeviceStartup&) = delete;

  // Runs in Start once the manager runs; false fails the start.
  void setAttachBridge(std::function<bool(tlcore::comm::EquipmentsManager*)> attach) {
    attachBridge_ = std::move(attach);
  }

  // Runs for an equipment right before it is asked to connect.
  void setPrepareEquipment(std::function<void(tlcore::comm::Equipment*)> prepare) {
    prepareEquipment_ = std::move(prepare);
  }

  // Hears each net-address status, with atStart set for the one of the host address at Start.
  void setNetAddressListener(std::function<void(int status, bool atStart)> listener) {
    netAddressListener_ = std::move(listener);
  }

  // False when the manager or the bridge cannot start; the device layer is then off.
  bool Start(const NetAddress& hostAddress);
  // Releases the manager (its equipments are stopped and destroyed) and puts the listener back
  // that this object stood in front of.
  void Stop();

  // What the local-address rules said of the host address at Start (0 in use, 1 changed, 2
  // filled in, 3 none available); -1 before Start.
  int netAddressStatus() const { return netAddressStatus_; }

  // The equipment asked to connect; null while there is none.
  tlcore::comm::Equipment* connected() const { return connected_; }

 private:
  void OnNewEquipment(tlcore::comm::Equipment* equipment) override;
  void OnEquipmentLost(tlcore::comm::Equipment* equipment) override;
  void OnNetAddressEvent(int status) override;
  void Connect(tlcore::comm::Equipment* equipment);

  tlcore::comm::EquipmentsManager* manager_;
  bool connectFirst_;
  std::function<bool(tlcore::comm::EquipmentsManager*)> attachBridge_;
  std::function<void(tlcore::comm::Equipment*)> prepareEquipment_;
  std::function<void(int, bool)> netAddressListener_;
  tlcore::comm::EquipmentsManager::IDelegate* previousDelegate_ = nullptr;
  bool started_ = false;
  int netAddressStatus_ = -1;
  tlcore::comm::EquipmentsManager::IEquipmentsDelegate* next_ = nullptr;
  tlcore::comm::Equipment* connected_ = nullptr;
};
