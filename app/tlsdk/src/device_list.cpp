/*
 * Keeps one replaceable runner for the whole program, default-constructed until one is set.
 */
#include "tlsdk/device_list.h"

#include <utility>

namespace tlsdk {

namespace {

DeviceListRunner& installedRunner() {
  // Built on first use, so a setter running during static initialisation still finds it ready.
  static DeviceListRunner runner;
  return runner;
}

}  // namespace

const DeviceListRunner& deviceListRunner() { return installedRunner(); }

void setDeviceListRunner(DeviceListRunner runner) { installedRunner() = std::move(runner); }

}  // namespace tlsdk
