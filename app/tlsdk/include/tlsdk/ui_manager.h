// The framework's UI manager: modules place their docks, menus, tool bars, central widgets,
// shortcuts and settings pages through it, and show message boxes, status messages and progress.
// One instance, made by the framework facade; GUI thread only.
#pragma once

#include <QString>
#include <Qt>

#include <functional>

#include "tlsdk/tl_ptr.h"

class QDialog;
class QMainWindow;
class QToolBar;
class QWidget;

namespace tlsdk {

class DockPanel;
class ISettingsPanel;
class Menu;
class ProgressBar;

// An application shortcut, active while its widget's window is active.
struct Shortcut {
  Shortcut(std::function<void()> callback, QWidget* widget, std::function<QString()> description,
           int key)
      : callback(std::move(callback)),
        widget(widget),
        description(std::move(description)),
        key(key) {}

  std::function<void()> callback;
  QWidget* widget;
  // Called whenever the description is shown, so that it can follow the current language.
  std::function<QString()> description;
  // A Qt key code with its modifier bits.
  int key;
};

class TLUIManager : public TLQPtr {
 public:
  TLUIManager();

  // Applies the user's own key for the shortcut's default key when one is stored.
  void registerShortcut(const Shortcut& shortcut);

  // Docks the panel and lists it in the Panels menu; a panel of a recorded name replaces the
  // record, while both dock widgets stay in the window.
  void addDockPanel(DockPanel* panel, Qt::DockWidgetArea area);
  // Only Qt::Horizontal and Qt::Vertical split; other values do nothing.
  void splitDockPanels(DockPanel* first, DockPanel* second, Qt::Orientation orientation);
  DockPanel* dockPanel(const QString& name);

  // Module menus stand immediately before "Help", later ones to the right of earlier ones.
  void insertMenu(const QString& name, Menu* menu);
  // A recorded menu, or a window menu of that object name wrapped and recorded (that wrapper is
  // never deleted: it stands for a QMenu of the main window); null when there is none.
  Menu* findMenu(const QString& name);
  // Takes the menu out of the menu bar; returns the number of records erased. The Menu stays.
  int removeMenu(const QString& name);

  // The tool bar tops the capture form; its toggle goes into the Window menu.
  void addToolBar(QToolBar* toolBar);
  // At index 0 of the capture form's content row.
  void addCentralWidget(QWidget* widget);
  QWidget* centralWidget();
  QMainWindow* mainWindow();

  void enterFullScreen();
  void exitFullScreen();
  bool isFullScreen();

  void addSettingsPanel(ISettingsPanel* panel);
  void removeSettingsPanel(ISettingsPanel* panel);

  // Type 0 information, 1 question, 2 warning, 3 error; returns the pressed standard button, 0 for
  // another type. A null parent means the main window.
  int showMessageBox(const QString& text, int type, QWidget* parent = nullptr);
  // Level 0 message, 1 warning, 2 error.
  void showStatusMessage(const QString& text, int level, bool animate, bool autoClear);
  // Runs a module's dialog modally through the GUI manager's runner, so that a test can play the
  // user; QDialog::exec without a host. Returns the dialog's result.
  int execModal(QDialog& dialog);
  // The GUI manager's loading overlay over a widget (x = y = -1 centres it) and its searching
  // hint; nothing without a host.
  void showLoading(QWidget* parent, int x, int y, bool disableParent);
  void hideLoading();
  bool isSearchingHintShown();
  void hideSearchingHint();

  // A second beginProgress keeps only the new handle: the first is not deleted, its module may
  // still hold it.
  ProgressBar* beginProgress();
  // Hides the progress and deletes the kept handle.
  void endProgress();

  void setContactEditWidget(QWidget* widget);
  QWidget* contactEditWidget();
};

}  // namespace tlsdk
