/*
 * Forwards an actor's commands to the application: power goes to the host's backend, reconnecting
 * and zeroing out to its capture form. Without a host they do nothing.
 */
#include "tlsdk/device_actor_control.h"

#include "host_access.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/host_backend.h"

namespace tlsdk {

namespace {

ICaptureForm* captureForm() {
  IApplicationHost* host = internal::currentHost();
  return host ? host->captureForm() : nullptr;
}

}  // namespace

void DeviceActorControl::sendPowerCommand(int mode) {
  IApplicationHost* host = internal::currentHost();
  // A null actor is stopped here, whereas the two form calls pass actor_ on as it stands.
  if (host && actor_) host->backend()->sendPowerCommand(actor_, mode);
}

void DeviceActorControl::reconnect() {
  if (ICaptureForm* form = captureForm()) form->ReconnectActor(actor_);
}

void DeviceActorControl::zeroOut() {
  if (ICaptureForm* form = captureForm()) form->ZeroOutActor(actor_);
}

}  // namespace tlsdk
