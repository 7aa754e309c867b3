#include "tlsdk/device_tools.h"

#include <utility>

namespace tlsdk {

namespace {

// Written at start-up and read afterwards, on the GUI thread only.
DeviceTools& installed() {
  static DeviceTools tools;
  return tools;
}

}  // namespace

void setDeviceTools(DeviceTools tools) { installed() = std::move(tools); }

const DeviceTools& deviceTools() { return installed(); }

}  // namespace tlsdk
