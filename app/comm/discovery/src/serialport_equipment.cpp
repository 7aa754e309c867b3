/*
 * Turns a probed port into a running equipment by creating and starting the helper that fits its
 * family. Port name and family come from the probe's result, which the equipment owns. A family
 * without a helper makes Initialize fail.
 */
#include "tlcore/comm/discovery/serialport_equipment.h"

#include <QString>
#include <new>

#include "tlcore/comm/equipment/serialport_helpers.h"

namespace tlcore {
namespace comm {
namespace {

// Returns the helper even when its start failed, so that Initialize can release it; `started`
// tells the two cases apart.
template <class Helper>
BaseHelper* StartHelper(const std::string& portName, internal::EquipmentImpl* impl, bool* started) {
  auto* helper = new (std::nothrow)
      Helper(internal::SerialPortDescription::FromName(QString::fromStdString(portName)));
  *started = helper && helper->Initialize(impl);
  return helper;
}

}  // namespace

// A null info is replaced by a default one, so that info_ can be read without a check.
SerialportEquipment::SerialportEquipment(std::unique_ptr<EquipmentInfo> info)
    : info_(info ? std::move(info) : std::make_unique<EquipmentInfo>()) {
  family = info_->family;
}

SerialportEquipment::~SerialportEquipment() {
  ReleaseHelper();
  info_.reset();
}

std::string SerialportEquipment::GetPortName() { return info_->portName; }

bool SerialportEquipment::Initialize() {
  if (!Equipment::Initialize()) return false;
  bool started = false;
  if (family == kLegacyFamily)
    helper = StartHelper<internal::SerialportLegacyHelperImpl>(info_->portName, impl, &started);
  else if (family == kTamberFamily)
    helper = StartHelper<internal::SerialportTamberHelperImpl>(info_->portName, impl, &started);
  else if (family == kDrivaraFamily)
    helper = StartHelper<internal::SerialportDrivaraHelperImpl>(info_->portName, impl, &started);
  if (!started) ReleaseHelper();
  return started;
}

bool SerialportEquipment::RequestStop() {
  if (!helper) return false;
  Equipment::RequestStop();
  return true;
}

}  // namespace comm
}  // namespace tlcore
