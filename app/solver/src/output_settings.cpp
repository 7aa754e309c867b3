/*
 * Sends output settings to the library through the base class and then tells the registered
 * delegates, so they hear of a change after it has been made. They are told on each call, even if
 * the value is the same as before. SetBvhDataWithReference is the exception and notifies nobody.
 */
#include "tlcore/solver/output_settings.h"

#include <algorithm>
#include <vector>

namespace tlcore {
namespace solver {

OutputSettings* OutputSettings::GetInstance() {
  static OutputSettings instance;
  return &instance;
}

OutputSettings::~OutputSettings() = default;

template <typename Call>
void OutputSettings::NotifyDelegates(Call call) {
  // The copy keeps the loop valid while delegates add or remove entries. The search below skips
  // one removed during the round, and one added waits for the next change.
  const std::vector<IDelegate*> snapshot(delegates_.begin(), delegates_.end());
  for (IDelegate* delegate : snapshot) {
    if (std::find(delegates_.begin(), delegates_.end(), delegate) == delegates_.end()) continue;
    currentDelegate_ = delegate;
    call(delegate);
  }
  // Outside a round no delegate is current.
  currentDelegate_ = nullptr;
}

void OutputSettings::SetBvhDataFormat(bool withDisplacement, int rotationOrder) {
  OutputSettingsBase::SetBvhDataFormat(withDisplacement, rotationOrder);
  NotifyDelegates(
      [&](IDelegate* d) { d->OnBvhDataFormatChanged(withDisplacement, rotationOrder); });
}

void OutputSettings::SetBvhDataWithReference(bool withReference) {
  OutputSettingsBase::SetBvhDataWithReference(withReference);
}

void OutputSettings::SetCalculatedQuaternionDataType(int type) {
  OutputSettingsBase::SetCalculatedQuaternionDataType(type);
  NotifyDelegates([type](IDelegate* d) { d->OnCalculatedQuaternionDataTypeChanged(type); });
}

void OutputSettings::SetCalculatedAccelerationDataType(int type) {
  OutputSettingsBase::SetCalculatedAccelerationDataType(type);
  NotifyDelegates([type](IDelegate* d) { d->OnCalculatedAccelerationDataTypeChanged(type); });
}

void OutputSettings::SetCalculatedGyroDataType(int type) {
  OutputSettingsBase::SetCalculatedGyroDataType(type);
  NotifyDelegates([type](IDelegate* d) { d->OnCalculatedGyroDataTypeChanged(type); });
}

void OutputSettings::AddDelegate(IDelegate* delegate) { delegates_.push_back(delegate); }

void OutputSettings::RemoveDelegate(IDelegate* delegate) {
  // One entry goes per call, so a delegate added twice is still registered once afterwards.
  const auto found = std::find(delegates_.begin(), delegates_.end(), delegate);
  if (found != delegates_.end()) delegates_.erase(found);
}

}  // namespace solver
}  // namespace tlcore
