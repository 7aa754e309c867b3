#include "host/vt_settings_dlg.h"

#include "tlsdk/settings_panel.h"

namespace {

// The pages modules registered, in registration order. Not owned: each belongs to its module.
QList<tlsdk::ISettingsPanel*>& registeredPanels() {
  static QList<tlsdk::ISettingsPanel*> panels;
  return panels;
}

}  // namespace

VTSettingsDlg::VTSettingsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("VTSettingsDlg");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setWindowTitle(tr("Settings"));
  resize(673, 459);
  setMinimumSize(673, 459);
  setMaximumSize(6730, 4590);
}

void VTSettingsDlg::addSettingsPanel(tlsdk::ISettingsPanel* panel) {
  registeredPanels().append(panel);
}

void VTSettingsDlg::removeSettingsPanel(tlsdk::ISettingsPanel* panel) {
  registeredPanels().removeAll(panel);
}

QList<tlsdk::ISettingsPanel*> VTSettingsDlg::settingsPanels() { return registeredPanels(); }
