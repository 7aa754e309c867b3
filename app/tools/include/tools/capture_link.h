// What the discovered-device list asks of the capture form, which the device tools may not know:
// taking back every equipment's results (and, when a connection starts, showing the "Searching"
// hint) and being told which equipment is being connected. The program installs the link over
// the real capture form; until then the list tells nobody. GUI thread only.
#pragma once

namespace tlcore {
namespace comm {
class Equipment;
}
}  // namespace tlcore

namespace tools {

class ICaptureLink {
 public:
  virtual ~ICaptureLink() = default;
  // The capture form's onChangeDelegate: its equipment delegate becomes the result listener of
  // every equipment; with startSearch it shows its searching hint as well.
  virtual void onChangeDelegate(bool startSearch) = 0;
  // The capture form's equipment delegate learns which equipment is being connected
  // (SetConnectingEquipment), before the list sends the connect command.
  virtual void SetConnectingEquipment(tlcore::comm::Equipment* equipment) = 0;
};

// Installs the link every list made afterwards uses (null: none); not owned, it outlives them.
void setCaptureLink(ICaptureLink* link);
ICaptureLink* captureLink();

}  // namespace tools
