// One connected motion-capture device: a legacy suit, a Tamber hub or a Drivara hub. It owns the
// family helper that talks to the device and the companion that turns the helper's reports into
// result objects.
//
//   equipment->SetDelegate(&session);          // one result per operation, on the GUI thread
//   equipment->SetAsyncDelegate(&bridge);      // raw frames, on the helper's I/O thread
//   static_cast<DrivaraHelper*>(equipment->GetHelper())->LtsConnect();
//
// Threads: made, used and destroyed on the thread that owns it (the GUI thread), whose event loop
// delivers the results. OnFrame runs on the I/O thread under the frame listener's lock, which
// SetAsyncDelegate takes too: once it returns, no call of the listener it replaced is under way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tlcore/comm/equipment/net_address.h"
#include "tlcore/comm/equipment/require_result.h"

namespace tlcore {
namespace comm {

class BaseHelper;
namespace internal {
class EquipmentImpl;
}

enum DeviceFamily : int { kLegacyFamily = 0, kTamberFamily = 1, kDrivaraFamily = 2 };

class Equipment {
 public:
  class IDelegate {
   public:
    virtual void OnRequireResult(const RequireResult* result, Equipment* equipment) = 0;
    virtual ~IDelegate() = default;
  };
  // Must be thread-safe: called on the I/O thread for every frame.
  class IAsyncDelegate {
   public:
    virtual void OnFrame(const std::uint8_t* data, int length) = 0;
    virtual ~IAsyncDelegate() = default;
  };

  Equipment() = default;
  Equipment(const Equipment&) = delete;
  Equipment& operator=(const Equipment&) = delete;

  virtual std::string GetPortName() { return {}; }
  virtual NetAddress GetNetAddress() { return {}; }
  // 2 serial, 1 network.
  virtual int GetConnectionType() = 0;
  // The subclass releases its helper first (ReleaseHelper); this deletes the companion, with any
  // result still queued for it.
  virtual ~Equipment();
  // Creates the companion on the calling thread; subclasses call this first, then create and
  // start their helper.
  virtual bool Initialize();

  IDelegate* GetDelegate() const;
  IDelegate* SetDelegate(IDelegate* delegate);
  void SetAsyncDelegate(IAsyncDelegate* delegate);

  // What the family helper knows of the device; virtual so that a test can stand in for one.
  // rates[i] is the receiving rate of sensor id i + 1, for `count` ids from `first`; the table is
  // left as it is while the family has no device link.
  virtual void GetReceivingRates(float rates[255], std::uint8_t first, int count);
  // Packets the device link dropped unread (a network hub's flood), as the reception statistics
  // count them.
  std::uint64_t GetDroppedPackets();
  virtual int GetDataFrequency();
  virtual std::vector<std::uint8_t> GetSensorIds();
  virtual int GetActorCount();
  BaseHelper* GetHelper() const { return helper; }

  // Asks the helper's I/O thread to stop, unless it already was asked; returns at once.
  void RequestStop();

  int family = -1;
  BaseHelper* helper = nullptr;
  internal::EquipmentImpl* impl = nullptr;

 protected:
  // Stops the helper when nobody did, waits for its I/O thread and deletes it. Not on the I/O
  // thread.
  void ReleaseHelper();
};

}  // namespace comm
}  // namespace tlcore
