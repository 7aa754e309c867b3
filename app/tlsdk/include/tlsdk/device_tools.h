// What the device setup tools give the frame and the capture workflow, which may not know their
// classes: the discovered-device list that the welcome dialog embeds, and the device picker that
// the capture tool bar's Connect opens. The program installs the tools' makers at start-up; an
// empty function leaves its part out. GUI thread only.
#pragma once

#include <functional>

class QWidget;

namespace tlsdk {

struct DeviceTools {
  // The discovered-device list in equipments mode, a child of parent, with the address column of
  // the given width, filled, following the devices that come and go for as long as it lives.
  std::function<QWidget*(QWidget* parent, int addressColumnWidth)> createDeviceList;
  // Runs the device picker ("Equipment list") modally over parent, with the tools' default family
  // filter, and deletes it when it returns; returns the dialog's result.
  std::function<int(QWidget* parent)> execDevicePicker;
};

// Replaces the installed makers.
void setDeviceTools(DeviceTools tools);
// The installed makers; empty functions until the program installs them.
const DeviceTools& deviceTools();

}  // namespace tlsdk
