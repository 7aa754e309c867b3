/*
 * Maps send results to the codes the equipment's signals carry, and runs the device's life on the
 * I/O thread. Open obtains the device and publishes a protocol over it, OnPoll lets that protocol
 * decode input as it arrives, and Close gives the device back and normally drops the protocol.
 * Tasks reach the protocol through WithProtocol and hand their outcome to Report. Other threads
 * read through mutex_, so the protocol pointer is swapped under that lock.
 */
#include "base_helper_impl_private.h"

#include <chrono>
#include <thread>

#include "tlcore/comm/equipment/base_helper.h"

namespace tlcore {
namespace comm {
namespace internal {

// Done becomes 0, and results from kSendRefused to kSendDataReplied move up by 4, so a 4 in that
// range is reported as 8. Any other value becomes 0xFFFFFFFF.
std::uint32_t MapSendResult(int sendResult) {
  if (sendResult == kSendDone) return 0;
  if (sendResult >= kSendRefused && sendResult <= kSendDataReplied)
    return static_cast<std::uint32_t>(sendResult) + 4;
  return 0xFFFFFFFFu;
}

BaseHelperImplPrivate::BaseHelperImplPrivate(EquipmentImpl* equipment) : equipment_(equipment) {}

BaseHelperImplPrivate::~BaseHelperImplPrivate() = default;

void BaseHelperImplPrivate::Start() {
  thread_.SetDelegate(this);
  thread_.Start();
}

bool BaseHelperImplPrivate::GetReceivingRates(float rates[255], std::uint8_t first,
                                              int count) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!protocol_) return false;
  protocol_->GetReceivingRates(rates, first, count);
  return true;
}

std::uint64_t BaseHelperImplPrivate::GetDroppedPackets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return protocol_ ? protocol_->GetDroppedPackets() : 0;
}

bool BaseHelperImplPrivate::Open() {
  device_ = CreateIODevice();
  if (!device_) {
    thread_.Stop();
    return false;
  }
  // Built and configured before the lock is taken, so other threads see either no protocol or a
  // complete one.
  std::unique_ptr<Protocol> protocol = CreateProtocol(device_);
  protocol->SetWaitStretch(waitStretch_);
  std::lock_guard<std::mutex> lock(mutex_);
  protocol_ = std::move(protocol);
  return true;
}

void BaseHelperImplPrivate::Close() {
  if (device_) DestroyIODevice(device_);
  device_ = nullptr;
  if (KeepsProtocolAfterClose()) return;
  // Declared outside the locked block so that the protocol is destroyed after mutex_ is released
  // and readers don't wait for its destructor.
  std::unique_ptr<Protocol> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    gone = std::move(protocol_);
  }
}

void BaseHelperImplPrivate::OnPoll() {
  if (!device_ || !protocol_) return;
  const auto started = std::chrono::steady_clock::now();
  if (device_->WaitForReadyRead(kPollMs)) {
    protocol_->Poll();
    return;
  }
  if (device_->HasNoTimeoutError())
    std::this_thread::sleep_until(started + std::chrono::milliseconds(kPollMs));
}

void BaseHelperImplPrivate::WithProtocol(std::uint32_t require,
                                         const std::function<void(Protocol&)>& run) {
  // Both are tested because a family that keeps its protocol after Close still has protocol_ when
  // device_ is already null.
  if (protocol_ && device_)
    run(*protocol_);
  else
    Report(require, kNoDevice);
}

void BaseHelperImplPrivate::Report(std::uint32_t require, int sendResult) {
  emit equipment_->RecvResult(require, MapSendResult(sendResult));
}

void BaseHelperImplPrivate::Report(std::uint32_t require, int sendResult, std::uint8_t sensorId) {
  emit equipment_->RecvResult(require, MapSendResult(sendResult), sensorId);
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
