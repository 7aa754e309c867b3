/*
 * Forwards the calls on an equipment to the helper behind it, choosing the concrete helper type by
 * the family value and confirming it with a dynamic_cast. The delegates live in the implementation
 * object that Initialize creates, while stopping, rates and dropped packets go through the
 * helper's shared core. A missing implementation, a missing helper or a helper of another type
 * gives a neutral answer such as null, zero or an empty list. Teardown stops and releases the
 * helper first and frees the implementation afterwards.
 */
#include "tlcore/comm/equipment/equipment.h"

#include <new>

#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/equipment_impl.h"
#include "tlcore/comm/equipment/legacy_helper.h"
#include "tlcore/comm/equipment/tamber_helper.h"

namespace tlcore {
namespace comm {
namespace {

// Casts across from the public helper type to the shared core, and gives null for a null helper or
// one that isn't built on that core.
internal::HelperImplCore* CoreOf(BaseHelper* helper) {
  return dynamic_cast<internal::HelperImplCore*>(helper);
}

}  // namespace

Equipment::~Equipment() {
  // The helper goes first because its I/O side delivers frames through impl, which must still
  // exist until the helper has been released.
  ReleaseHelper();
  delete impl;
}

bool Equipment::Initialize() {
  // A repeated call keeps the existing object and its delegates; a failed allocation leaves impl
  // null and returns false.
  if (!impl) impl = new (std::nothrow) internal::EquipmentImpl(this);
  return impl != nullptr;
}

Equipment::IDelegate* Equipment::GetDelegate() const { return impl ? impl->delegate : nullptr; }

Equipment::IDelegate* Equipment::SetDelegate(IDelegate* delegate) {
  // Null is returned both here and when no delegate was set before, so the caller can't tell the
  // two apart.
  if (!impl) return nullptr;
  IDelegate* previous = impl->delegate;
  impl->delegate = delegate;
  return previous;
}

void Equipment::SetAsyncDelegate(IAsyncDelegate* delegate) {
  if (impl) impl->SetAsyncDelegate(delegate);
}

// Leaves the array untouched when the family isn't one of the three or the helper has no core.
void Equipment::GetReceivingRates(float rates[255], std::uint8_t first, int count) {
  // The Drivara protocol's own table already shows device sensor 18 under 163.
  if (family == kLegacyFamily || family == kTamberFamily || family == kDrivaraFamily)
    if (internal::HelperImplCore* core = CoreOf(helper))
      core->GetReceivingRates(rates, first, count);
}

std::uint64_t Equipment::GetDroppedPackets() {
  internal::HelperImplCore* core = CoreOf(helper);
  return core ? core->GetDroppedPackets() : 0;
}

int Equipment::GetDataFrequency() {
  if (family == kLegacyFamily) {
    if (auto* legacy = dynamic_cast<LegacyHelper*>(helper))
      return static_cast<int>(legacy->GetDataFrequency());
  } else if (family == kTamberFamily) {
    if (auto* tamber = dynamic_cast<TamberHelper*>(helper))
      return static_cast<int>(tamber->GetDataFrequency());
  } else if (family == kDrivaraFamily) {
    if (auto* drivara = dynamic_cast<internal::DrivaraHelperImpl*>(helper))
      return static_cast<int>(drivara->GetDataFrequency());
  }
  return 0;
}

std::vector<std::uint8_t> Equipment::GetSensorIds() {
  if (family == kLegacyFamily) {
    if (auto* legacy = dynamic_cast<LegacyHelper*>(helper)) return legacy->GetSensorIds();
  } else if (family == kTamberFamily) {
    if (auto* tamber = dynamic_cast<TamberHelper*>(helper)) {
      std::vector<std::uint8_t> ids;
      for (const SensorInfo& sensor : tamber->GetSensors()) ids.push_back(sensor.sensorId);
      return ids;
    }
  } else if (family == kDrivaraFamily) {
    if (auto* drivara = dynamic_cast<DrivaraHelper*>(helper)) return drivara->GetSensorIds();
  }
  return {};
}

// The legacy count is worked out from sensor ids, while the other two families answer 1 from the
// family alone, even without a helper.
int Equipment::GetActorCount() {
  if (family == kLegacyFamily) {
    if (auto* legacy = dynamic_cast<internal::LegacyHelperImpl*>(helper))
      return static_cast<int>(legacy->GetActorCount());
    return 0;
  }
  return family == kTamberFamily || family == kDrivaraFamily ? 1 : 0;
}

void Equipment::RequestStop() {
  internal::HelperImplCore* core = CoreOf(helper);
  // A core that was never started already reports a requested stop, so it is skipped here too.
  if (core && !core->IsStopRequested()) core->Stop();
}

// Requests the stop before giving the helper back through its own interface, and clears the
// pointer so that a second call returns at once.
void Equipment::ReleaseHelper() {
  if (!helper) return;
  RequestStop();
  if (auto* legacy = dynamic_cast<LegacyHelper*>(helper))
    legacy->Release();
  else if (auto* tamber = dynamic_cast<TamberHelper*>(helper))
    tamber->Release();
  else if (auto* drivara = dynamic_cast<DrivaraHelper*>(helper))
    drivara->Release();
  else
    delete helper;
  helper = nullptr;
}

}  // namespace comm
}  // namespace tlcore
