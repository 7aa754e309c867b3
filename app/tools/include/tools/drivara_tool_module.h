// The module that brings the device tools into the main window: the "Tools" menu (made before
// "Help" unless the window has one) with "Switch frequency" (the radio-channel wizard) and
// "Compass calibration" (the compass calibration wizard), both always enabled. Each wizard is made
// anew for every use and runs modally inside the menu's callback.
//
// Threads: the GUI thread only.
#pragma once

#include "tlsdk/module.h"

class QMenu;

namespace tlsdk {
class Menu;
class MenuItem;
}  // namespace tlsdk

class DrivaraToolModule : public tlsdk::IModule {
 public:
  // Always true.
  bool initialize(tlsdk::TLApplication* app) override;
  // Takes out the menu only when this module made it.
  void uninitialize() override;
  void release() override;

  void OnSwitchFrequency();
  void OnCompassCalibration();

 private:
  QMenu* qMenu_ = nullptr;       // the menu this module made; null when it found one
  tlsdk::Menu* menu_ = nullptr;  // stands for "Tools"
  tlsdk::MenuItem* switchFrequency_ = nullptr;
  tlsdk::MenuItem* compassCalibration_ = nullptr;
  tlsdk::TLApplication* app_ = nullptr;
};

// The module table's factory for the DrivaraToolModule slot.
tlsdk::IModule* createDrivaraToolModule();
