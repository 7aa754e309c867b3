// The equipment of one hub that streams over the network: a Tamber hub whose helper talks through
// the local socket the dispatcher links to the hub's datagrams.
//
//   auto* equipment = new UDPSocketEquipment(hub);   // by the dispatcher, on the GUI thread
//   if (!equipment->Initialize()) delete equipment;   // starts the helper's I/O thread
//   ...
//   equipment->Stop();                                // first, so that several wind down together
//   delete equipment;                                 // waits for the helper's I/O thread
//
// Threads: as every equipment, made, used and destroyed on the GUI thread.
#pragma once

#include <functional>

#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/net_address.h"

namespace tlcore {
namespace comm {
namespace internal {
class TamberHelperImpl;
}

class UDPSocketEquipment : public Equipment {
 public:
  // Runs on the helper before it starts (tests set its pauses).
  using HelperSetup = std::function<void(internal::TamberHelperImpl&)>;

  explicit UDPSocketEquipment(const NetAddress& hub, HelperSetup setup = {});
  // Releases the helper (stopping it first when nobody did).
  ~UDPSocketEquipment() override;

  std::string GetPortName() override { return {}; }
  NetAddress GetNetAddress() override { return hub_; }
  int GetConnectionType() override { return 1; }
  // The companion, then the helper over the hub's local socket; false, with no helper left, when
  // either fails.
  bool Initialize() override;

  // Asks the helper's I/O thread to stop unless it was asked already; true when this call asked.
  bool Stop();

 private:
  NetAddress hub_;
  HelperSetup setup_;
};

}  // namespace comm
}  // namespace tlcore
