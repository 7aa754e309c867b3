// The device list of the device setup tools as the capture form reaches it: the program installs
// the function that runs the device-list dialog, so that the form's Connect opens it without
// knowing its class. GUI thread only.
#pragma once

#include <functional>

class QWidget;

namespace tlsdk {

// Runs the device-list dialog modally over the parent (the main window) with an empty selection.
using DeviceListRunner = std::function<void(QWidget* parent)>;

// The installed runner; an empty function when none is installed.
const DeviceListRunner& deviceListRunner();
// Replaces the runner (an empty function removes it).
void setDeviceListRunner(DeviceListRunner runner);

}  // namespace tlsdk
