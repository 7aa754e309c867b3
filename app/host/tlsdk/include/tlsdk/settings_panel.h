// A settings page that a module offers to the settings dialog. The module keeps owning the page;
// the dialog borrows its widget while it is open.
#pragma once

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

}  // namespace tlsdk
