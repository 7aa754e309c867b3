// The Tamber helper bound to a network hub: its device is the helper's end of a local-socket pair
// named after the hub's address, opened on the I/O thread; the dispatcher links the other end to
// the hub's datagrams.
//
//   auto* helper = new SocketTamberHelperImpl(NetAddress("192.168.1.30", 7009));
//   helper->Initialize(equipment.impl);   // the I/O thread opens the pair
//   ...
//   helper->Stop();
//   helper->Release();                     // waits for the I/O thread; deletes the helper
#pragma once

#include "tlcore/comm/equipment/net_address.h"
#include "tlcore/comm/equipment/tamber_helper.h"

namespace tlcore {
namespace comm {
namespace internal {

class SocketTamberHelperImpl : public TamberHelperImpl {
 public:
  explicit SocketTamberHelperImpl(const NetAddress& hub) : hub_(hub) {}
  // Stops and joins the I/O thread when Release did not.
  ~SocketTamberHelperImpl() override { StopAndJoin(); }
  // Equipment's thread, after Stop: waits for the I/O thread, then deletes the helper.
  void Release() override {
    Join();
    delete this;
  }
  // A LocalSocketDevice opened on "address:port"; null when no dispatcher's server exists.
  IODevice* CreateIODevice() override;
  void DestroyIODevice(IODevice* device) override;
  const NetAddress& Hub() const { return hub_; }

 private:
  NetAddress hub_;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
