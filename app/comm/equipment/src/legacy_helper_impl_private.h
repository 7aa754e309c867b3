// The legacy suit's half of its helper on the I/O thread: the receiver's sensor lists, the tasks
// of the four commands and the road of raw frames to the equipment's frame listener.
#pragma once

#include <list>
#include <vector>

#include "base_helper_impl_private.h"
#include "tlcore/comm/equipment/legacy_helper.h"
#include "tlcore/comm/protocol/legacy_protocol.h"

namespace tlcore {
namespace comm {
namespace internal {

class LegacyHelperImplPrivate : public BaseHelperImplPrivate, public Protocol::IMotionDataDelegate {
 public:
  enum StateBit : std::uint32_t { kConnected = 1u << 0, kStreamStartDone = 1u << 1 };

  LegacyHelperImplPrivate(LegacyHelperImpl* owner, EquipmentImpl* equipment);

  // Tasks, on the I/O thread.
  void Connect();
  void StartCalculation();
  void Sleep();
  void PowerOff();

  // Any thread: copies under the lock.
  std::vector<std::uint8_t> SensorIds() const;
  std::uint32_t ActorCount() const;
  std::uint32_t DataFrequency() const;

  void OnMotionData(MsgCodec*& codec, const std::uint8_t* frame, std::uint32_t length) override;

 protected:
  IODevice* CreateIODevice() override { return owner_->CreateIODevice(); }
  void DestroyIODevice(IODevice* device) override { owner_->DestroyIODevice(device); }
  std::unique_ptr<Protocol> CreateProtocol(IODevice* device) override;
  bool KeepsProtocolAfterClose() const override { return true; }

 private:
  LegacyProtocol& Legacy() { return static_cast<LegacyProtocol&>(*protocol_); }
  std::uint32_t ActorCountLocked() const;

  LegacyHelperImpl* const owner_;
  // Guarded by mutex_; written by the tasks.
  std::vector<std::uint8_t> connectedIds_;
  std::list<int> streamIds_;
  std::uint32_t state_ = 0;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
