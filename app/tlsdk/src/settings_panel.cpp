#include "tlsdk/settings_panel.h"

namespace tlsdk {
namespace {

// Not owned: each page belongs to its module.
QList<ISettingsPanel*>& registeredPanels() {
  static QList<ISettingsPanel*> panels;
  return panels;
}

}  // namespace

void addSettingsPanel(ISettingsPanel* panel) { registeredPanels().append(panel); }

void removeSettingsPanel(ISettingsPanel* panel) { registeredPanels().removeAll(panel); }

QList<ISettingsPanel*> settingsPanels() { return registeredPanels(); }

}  // namespace tlsdk
