// The base of the settings dialog's own pages. Each page is made without a parent; its constructor
// builds its controls, reads its values (from the settings store or from the layer that owns them)
// and fills the controls with setupControls. The page keeps the user's edits in its controls until
// apply stores and applies them, or the page is destroyed. A page stores a value, and tells the
// solver or the device layer of it, only when its control differs from the value it read.
//
// Pages live within the application object's run (between its Initialize and Release), whose
// settings store, backend and GUI manager they use. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

class HostBackend;
class VTGuiManager;
class VTSettings;

class SettingsPageTemplate : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsPageTemplate(QWidget* parent = nullptr) : QWidget(parent) {}

  // Stores and applies the page's values; false keeps the settings dialog open (the page has told
  // the user why).
  virtual bool apply() = 0;
  // Fills the page's controls from the values the page read at construction.
  virtual void setupControls() = 0;
  // The section title, translated in the page's own context.
  virtual QString title() = 0;

 protected:
  static VTSettings& settingsStore();
  static HostBackend& backend();
  // Null before the main window is attached.
  static VTGuiManager* guiManager();
};
