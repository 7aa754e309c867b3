/*
 * Owns the private part that does a helper's work on its I/O thread, and guards access to it.
 * Start installs the part once; until then queries give empty answers and posting is refused.
 */
#include "base_helper_impl_private.h"
#include "tlcore/comm/equipment/base_helper.h"

namespace tlcore {
namespace comm {
namespace internal {

HelperImplCore::HelperImplCore() = default;

HelperImplCore::~HelperImplCore() = default;

bool HelperImplCore::Start(std::unique_ptr<BaseHelperImplPrivate> part) {
  if (!part || part_) return false;
  part_ = std::move(part);
  // Set before the thread starts, so the part has its value from the beginning.
  part_->SetWaitStretch(waitStretch_);
  part_->Start();
  return true;
}

// No part counts as stopped, which lets PostOperation use part_ without a check of its own.
bool HelperImplCore::IsStopRequested() const { return !part_ || part_->Thread().IsStopRequested(); }

void HelperImplCore::Stop() {
  if (part_) part_->RequestStop();
}

void HelperImplCore::Join() {
  // Joining is skipped for a thread that has already finished.
  if (part_ && !part_->Thread().IsFinished()) part_->Thread().Join();
}

void HelperImplCore::StopAndJoin() {
  if (!part_) return;
  if (!part_->Thread().IsStopRequested()) Stop();
  Join();
}

Protocol* HelperImplCore::GetProtocol() const { return part_ ? part_->GetProtocol() : nullptr; }

bool HelperImplCore::GetReceivingRates(float rates[255], std::uint8_t first, int count) const {
  return part_ && part_->GetReceivingRates(rates, first, count);
}

std::uint64_t HelperImplCore::GetDroppedPackets() const {
  return part_ ? part_->GetDroppedPackets() : 0;
}

bool HelperImplCore::PostOperation(std::function<void()> operation, bool runAtStop) {
  // A task posted once the thread is stopping would never run and never report.
  if (IsStopRequested()) return false;
  part_->Thread().Post(std::move(operation), runAtStop);
  return true;
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
