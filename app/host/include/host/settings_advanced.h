// The settings dialog's "Advanced" page: the solver's feet contact optimisation level (0 to 10),
// and two rows the page keeps hidden. The finger constraint rides on the hidden check box
// " More Finger DoFs ", checked when the constraint is off; the solver hears it in expert mode
// only, and every "OK" stores it. The gyro row has no entries, and while it has none "OK" leaves
// the stored gyro type alone and reconnects no hub. GUI thread only.
#pragma once

#include "host/settings_page_template.h"

class QCheckBox;
class QComboBox;
class QLabel;

class SettingsAdvanced : public SettingsPageTemplate {
  Q_OBJECT

 public:
  // In the application's expert mode.
  SettingsAdvanced();
  explicit SettingsAdvanced(bool expertMode);

  // Never refuses.
  bool apply() override;
  void setupControls() override;
  QString title() override;

 private:
  void buildForm();
  void readSettings();

  bool expertMode_;
  // The values as read, then as last applied.
  bool fingerConstraint_ = true;
  int contactLevel_ = 2;
  int gyroType_ = 2;
  QComboBox* optLevel_ = nullptr;
  QCheckBox* fingerConstrain_ = nullptr;
  QLabel* gyroLabel_ = nullptr;
  QComboBox* gyroList_ = nullptr;
};
