// The settings dialog's "Output Format" page: the form of the live data frames the solver library
// sends through the output pipe. For the BVH data frame the output frequency ratio, the rotation
// order and whether displacement and reference values are included; for the calculation data
// frame the coordinate frames of the quaternion, acceleration and angular velocity. On "OK" each
// value that differs from the one read is stored under "Settings/OutputFormat" and handed to the
// output settings; an unchanged one is neither stored nor sent. GUI thread only.
#pragma once

#include "host/settings_page_template.h"

class QCheckBox;
class QComboBox;

class SettingsOutputFormat : public SettingsPageTemplate {
  Q_OBJECT

 public:
  SettingsOutputFormat();

  // Never refuses.
  bool apply() override;
  void setupControls() override;
  QString title() override;

 private:
  // The values as the page read them (and, after an apply, as it stored them).
  struct Values {
    int frequencyRatio = 1;
    int rotationOrder = 1;
    bool displacement = true;
    bool reference = false;
    int quaternionType = 0;
    int accelerationType = 0;
    int gyroType = 0;
  };

  void buildForm();
  void readSettings();

  Values read_;
  QComboBox* frequency_ = nullptr;
  QComboBox* rotation_ = nullptr;
  QCheckBox* displacement_ = nullptr;
  QCheckBox* reference_ = nullptr;
  QComboBox* quaternion_ = nullptr;
  QComboBox* acceleration_ = nullptr;
  QComboBox* gyro_ = nullptr;
};
