// An equipment found on a serial port: the family the probe found decides its helper, which
// opens the port by name on its own I/O thread.
//
//   auto* equipment = new SerialportEquipment(std::move(info));   // from the probe
//   if (!equipment->Initialize()) delete equipment;
//   ...
//   equipment->RequestStop();   // first, so that several equipments wind down together
//   delete equipment;           // waits for the helper's I/O thread
//
// Threads: as every equipment, made, used and destroyed on the GUI thread.
#pragma once

#include <memory>

#include "tlcore/comm/discovery/family_probe.h"
#include "tlcore/comm/equipment/equipment.h"

namespace tlcore {
namespace comm {

class SerialportEquipment : public Equipment {
 public:
  explicit SerialportEquipment(std::unique_ptr<EquipmentInfo> info);
  ~SerialportEquipment() override;

  std::string GetPortName() override;
  NetAddress GetNetAddress() override { return {}; }
  int GetConnectionType() override { return 2; }
  // Creates and starts the helper of the probed family; false for a family without a serial
  // helper or when the helper does not start.
  bool Initialize() override;

  // Asks the helper's I/O thread to stop and returns at once; false without a helper.
  bool RequestStop();

  const EquipmentInfo& Info() const { return *info_; }

 private:
  std::unique_ptr<EquipmentInfo> info_;
};

}  // namespace comm
}  // namespace tlcore
