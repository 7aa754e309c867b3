/*
 * Passes power, reconnect and zeroing requests for one actor to the host: power through the
 * application's backend, the other two through the main window's capture form.
 */
#include "tlsdk/device_actor_control.h"

#include "capture/vt_motion_capture_form.h"
#include "host/main_window.h"
#include "host/tellur_application.h"

namespace tlsdk {

namespace {

VTMotionCaptureForm* captureForm() {
  TellurApplication* app = TellurApplication::instance();
  MainWindow* window = app ? app->mainWindow() : nullptr;
  return window ? window->captureForm() : nullptr;
}

}  // namespace

void DeviceActorControl::sendPowerCommand(int mode) {
  TellurApplication* app = TellurApplication::instance();
  // A null actor_ stops the command here, whereas reconnect and zeroOut test only for the form.
  if (app && actor_) app->backend()->sendPowerCommand(actor_, mode);
}

void DeviceActorControl::reconnect() {
  if (VTMotionCaptureForm* form = captureForm()) form->ReconnectActor(actor_);
}

void DeviceActorControl::zeroOut() {
  if (VTMotionCaptureForm* form = captureForm()) form->ZeroOutActor(actor_);
}

}  // namespace tlsdk
