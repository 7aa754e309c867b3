// The device list's link to the capture form, which the device tools may not know: the list tells
// the form to take every equipment's results back (with the "Searching" hint when a connect
// starts) and which equipment is being connected. The form is looked up at each call through the
// application host, so the one link made at start-up serves whatever form the main window holds;
// without a form, or with a form that has no equipment listener, a call does nothing.
//
// Threads: the GUI thread only, where the list calls it.
#pragma once

#include "tools/capture_link.h"

class FormCaptureLink : public tools::ICaptureLink {
 public:
  void onChangeDelegate(bool startSearch) override;
  void SetConnectingEquipment(tlcore::comm::Equipment* equipment) override;
};
