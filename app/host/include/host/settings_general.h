// The settings dialog's "General" page: the local network address (an IPv4 address text and a
// port) on which the device layer's hub link listens. It shows the address the device layer uses,
// not the stored one; it checks that address whenever it is shown (the device layer may then
// choose another, even if the dialog is cancelled); and on "OK" it stores both fields as typed,
// then hands a usable address to the device layer. GUI thread only.
#pragma once

#include <cstdint>

#include "host/settings_page_template.h"

class QLineEdit;
class QShowEvent;

class SettingsGeneral : public SettingsPageTemplate {
  Q_OBJECT

 public:
  SettingsGeneral();

  // Stores "Settings/General/KinodeHostAddress" and "Settings/General/KinodeHostPort" as typed.
  // With "Settings/General/EnableWifi" on, false for an address that is none of this computer's;
  // otherwise the trimmed address and the port go to the device layer.
  bool apply() override;
  void setupControls() override;
  QString title() override;

 protected:
  // The check: an empty or foreign address makes the device layer choose one.
  void showEvent(QShowEvent* event) override;

 private:
  void buildForm();
  void readSettings();
  bool wifiEnabled() const;
  void showStatus(const QString& text);
  void warnNoAddress();

  QLineEdit* addressEdit_ = nullptr;
  QLineEdit* portEdit_ = nullptr;
  // The device layer's address when the page was made.
  QString address_;
  std::uint16_t port_ = 0;
};
