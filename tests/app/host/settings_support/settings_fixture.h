// What the settings dialog's tests share: a module's settings page that records what the dialog
// asks of it, the dialog opened through the File menu's "Se&ttings..." with a test playing the
// user, and the controls of a page found by their object names.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "host/tellur_application.h"
#include "host/vt_settings_dlg.h"
#include "host_frame.h"
#include "qt_printers.h"
#include "tlsdk/settings_panel.h"

namespace settingstest {

// A module's page: its widget is a line edit, made on demand and destroyed on release.
class RecordingPanel : public tlsdk::ISettingsPanel {
 public:
  explicit RecordingPanel(QString title, bool accepts = true)
      : title_(std::move(title)), accepts_(accepts) {}
  ~RecordingPanel() override { delete widget_; }

  QWidget* widget() override {
    calls << "widget";
    if (!widget_) {
      widget_ = new QLineEdit();
      ++widgetsMade;
    }
    return widget_;
  }
  void load() override { calls << "load"; }
  void releaseWidget() override {
    calls << "releaseWidget";
    // The dialog hands the widget back detached: a parent would mean it still held it.
    if (widget_ && widget_->parent()) releasedWhileHeld = true;
    delete widget_;
  }
  bool apply() override {
    calls << "apply";
    return accepts_;
  }
  QString title() override { return title_; }

  QWidget* currentWidget() const { return widget_; }

  QStringList calls;
  int widgetsMade = 0;
  bool releasedWhileHeld = false;

 private:
  QString title_;
  bool accepts_;
  QPointer<QWidget> widget_;
};

// Registers a panel with the framework's list for the life of this object.
class Registration {
 public:
  explicit Registration(tlsdk::ISettingsPanel* panel) : panel_(panel) {
    tlsdk::addSettingsPanel(panel);
  }
  ~Registration() { tlsdk::removeSettingsPanel(panel_); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  tlsdk::ISettingsPanel* panel_;
};

// The dialog as the user meets it: shown, on its first section.
template <typename T>
T* control(QWidget& dialog, const char* name) {
  T* found = dialog.findChild<T*>(name);
  if (!found) ADD_FAILURE() << "no control " << name;
  return found;
}

// Opens the dialog through File > "Se&ttings..." of the frame's window and lets `user` play the
// user in it while it is shown; returns the dialog's result.
int openSettings(hosttest::HostFrame& frame, std::function<void(VTSettingsDlg&)> user);

// The section titles of the dialog, in order.
QStringList sectionTitles(VTSettingsDlg& dialog);
// Makes a section current, as a click on it does.
void selectSection(VTSettingsDlg& dialog, const QString& title);
// The page the dialog shows now.
QWidget* shownPage(VTSettingsDlg& dialog);
void clickOk(VTSettingsDlg& dialog);
void clickCancel(VTSettingsDlg& dialog);

// The message boxes the frame showed (not the other dialogs), and their texts.
std::vector<hosttest::ShownBox> messageBoxes(const hosttest::HostFrame& frame);
QStringList messages(const hosttest::HostFrame& frame);

// Selects the entry with this text; fails the test when the list has none.
void choose(QComboBox* list, const QString& text);

}  // namespace settingstest
