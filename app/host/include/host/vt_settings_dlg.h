// The settings dialog of the main window. Modules add their settings pages to the framework's one
// process-wide list (tlsdk/settings_panel.h), which every settings dialog shows after its own
// pages; the dialog's own operations on the list are that list's.
#pragma once

#include <QDialog>
#include <QList>

namespace tlsdk {
class ISettingsPanel;
}

class VTSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  explicit VTSettingsDlg(QWidget* parent = nullptr);

  // Appends the page; a page added twice is listed twice.
  static void addSettingsPanel(tlsdk::ISettingsPanel* panel);
  // Removes every occurrence of the page; nothing happens for one not listed.
  static void removeSettingsPanel(tlsdk::ISettingsPanel* panel);
  static QList<tlsdk::ISettingsPanel*> settingsPanels();
};
