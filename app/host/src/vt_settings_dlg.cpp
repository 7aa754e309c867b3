/*
 * Sets up the settings window's title and size limits and forwards panel registration to the tlsdk
 * functions. It keeps no panel list itself, so a panel added here is found through tlsdk as well.
 */
#include "host/vt_settings_dlg.h"

#include "tlsdk/settings_panel.h"

VTSettingsDlg::VTSettingsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("VTSettingsDlg");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setWindowTitle(tr("Settings"));
  resize(673, 459);
  setMinimumSize(673, 459);
  setMaximumSize(6730, 4590);
}

void VTSettingsDlg::addSettingsPanel(tlsdk::ISettingsPanel* panel) {
  tlsdk::addSettingsPanel(panel);
}

void VTSettingsDlg::removeSettingsPanel(tlsdk::ISettingsPanel* panel) {
  tlsdk::removeSettingsPanel(panel);
}

QList<tlsdk::ISettingsPanel*> VTSettingsDlg::settingsPanels() { return tlsdk::settingsPanels(); }
