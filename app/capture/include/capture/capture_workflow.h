// The capture workflow's part of the main window, which the program installs on the application
// object: the capture form and the joint/sensor map generator dialog.
#pragma once

#include "tlsdk/capture_form.h"

tlsdk::CaptureWorkflow captureWorkflow();
