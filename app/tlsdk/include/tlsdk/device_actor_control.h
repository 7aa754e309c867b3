// The handle through which the actor rows send power, reconnect and zero commands to an actor's
// device. The power commands go to the device's command helper; reconnecting and zeroing go
// through the capture form, which shows the user what happens. Each command only posts work to the
// device's I/O thread; nothing waits or reports here. GUI thread only.
#pragma once

namespace tlcore {
class DeviceActor;
}

namespace tlsdk {

class DeviceActorControl {
 public:
  explicit DeviceActorControl(tlcore::DeviceActor* actor) : actor_(actor) {}

  // 0 stops a hub's transmission (its sleep), 1 powers the device off, 2 puts it to sleep; which
  // family takes which mode is the device layer's, and anything else sends nothing.
  void sendPowerCommand(int mode);
  void reconnect();
  void zeroOut();

 private:
  tlcore::DeviceActor* actor_;
};

}  // namespace tlsdk
