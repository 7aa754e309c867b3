// A settings page that a module offers to the settings dialog, and the one list of such pages that
// every settings dialog shows after its own. The module keeps owning the page; the dialog borrows
// its widget while it is open. GUI thread only.
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace tlsdk {

class ISettingsPanel {
 public:
  // The page widget, created on the first call without a parent and returned again until released.
  virtual QWidget* widget() = 0;
  // Fills the widget from the module's stored values; nothing while there is no widget.
  virtual void load() = 0;
  // Closes and destroys the widget; the next widget() creates a new one.
  virtual void releaseWidget() = 0;
  // Stores and applies the page's values; false keeps the settings dialog open.
  virtual bool apply() = 0;
  // The translated section title.
  virtual QString title() = 0;
  virtual ~ISettingsPanel() = default;
};

// The process-wide list of the pages modules registered, in registration order. A page added
// twice is listed twice; removing takes out every occurrence, and one not listed changes nothing.
void addSettingsPanel(ISettingsPanel* panel);
void removeSettingsPanel(ISettingsPanel* panel);
QList<ISettingsPanel*> settingsPanels();

}  // namespace tlsdk
