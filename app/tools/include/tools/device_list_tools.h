// The device list and the device picker as the frame and the capture workflow reach them, through
// the module kit's tlsdk::DeviceTools (which the program installs with tlsdk::setDeviceTools).
//
//   tlsdk::setDeviceTools(deviceListTools());
//   tlsdk::deviceTools().execDevicePicker(mainWindow);
//
// Threads: the GUI thread only.
#pragma once

#include "tlsdk/device_tools.h"

// createDeviceList: a vtCandidateActorList in equipments mode with the given address column,
// installed as the process-wide holder's equipments listener and filled; it gives the holder its
// previous listener back when it is destroyed. execDevicePicker: CandidateActorsDlg with an empty
// filter, run and deleted.
tlsdk::DeviceTools deviceListTools();
