/*
 * Gives a hub's equipment its socket helper: Initialize creates and starts it, Stop asks it to
 * end, and destruction releases it.
 */
#include "tlcore/comm/network/udp_socket_equipment.h"

#include <new>

#include "tlcore/comm/network/socket_helpers.h"

namespace tlcore {
namespace comm {

UDPSocketEquipment::UDPSocketEquipment(const NetAddress& hub, HelperSetup setup)
    : hub_(hub), setup_(std::move(setup)) {
  family = kTamberFamily;
}

UDPSocketEquipment::~UDPSocketEquipment() { ReleaseHelper(); }

bool UDPSocketEquipment::Initialize() {
  if (!Equipment::Initialize()) return false;
  auto* socketHelper = new (std::nothrow) internal::SocketTamberHelperImpl(hub_);
  if (!socketHelper) return false;
  // Runs before the helper's Initialize, so its settings are in place at the start.
  if (setup_) setup_(*socketHelper);
  if (!socketHelper->Initialize(impl)) {
    delete socketHelper;
    return false;
  }
  helper = socketHelper;
  return true;
}

bool UDPSocketEquipment::Stop() {
  auto* core = dynamic_cast<internal::HelperImplCore*>(helper);
  // A missing helper and a repeated stop both return false.
  if (!core || core->IsStopRequested()) return false;
  core->Stop();
  return true;
}

}  // namespace comm
}  // namespace tlcore
