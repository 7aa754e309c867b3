/*
 * Lets modules add menus, dock panels, shortcuts, tool bars and settings pages to the host's main
 * window, and show messages and progress. Calls that need the window or a host manager look it up
 * each time and do nothing, or return null, zero or false, without it. Menus and dock panels are
 * also recorded by name for later lookup, but stay the property of their makers, so a recorded
 * pointer is good only while its object lives.
 */
#include "tlsdk/ui_manager.h"

#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <vector>

#include "capture/vt_motion_capture_form.h"
#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_gui_manager.h"
#include "host/vt_settings_dlg.h"
#include "host/vt_shortcut_manager.h"
#include "tlsdk/dock_panel.h"
#include "tlsdk/menu.h"
#include "tlsdk/progress_bar.h"
#include "widgets/vt_dock_widget.h"

namespace tlsdk {
namespace internal {
namespace {

// The wrappers findMenu made around the window's own menus. Each owns a QMenu of the window, so
// none is ever deleted; they are kept here, list included, for the life of the process.
std::vector<Menu*>& windowMenuWrappers() {
  static auto* wrappers = new std::vector<Menu*>();
  return *wrappers;
}

}  // namespace

class TLUIManagerPrivate : public TLDPtr {
 public:
  explicit TLUIManagerPrivate(TLUIManager* q) : q(q) {}
  // Covers a progress run that was never ended.
  ~TLUIManagerPrivate() override { delete progressBar; }

  TLUIManager* q;
  QMap<QString, Menu*> menus;            // not owned
  QMap<QString, DockPanel*> dockPanels;  // not owned
  ProgressBar* progressBar = nullptr;    // owned until endProgress
  QWidget* contactEditWidget = nullptr;  // not owned
};

}  // namespace internal

using internal::TLUIManagerPrivate;

namespace {

TellurApplication* app() { return TellurApplication::instance(); }

MainWindow* window() { return app() ? app()->mainWindow() : nullptr; }

VTGuiManager* guiManager() { return app() ? app()->guiManager() : nullptr; }

}  // namespace

TLUIManager::TLUIManager() : TLQPtr(new TLUIManagerPrivate(this)) {}

void TLUIManager::registerShortcut(const Shortcut& shortcut) {
  if (!app() || !app()->shortcutManager()) return;
  // No receiver or slot is passed because the callback is connected below. The lambda holds its
  // own copy, and using the shortcut as context ends the connection with it.
  QShortcut* created = app()->shortcutManager()->addShortcut(
      shortcut.widget, shortcut.description, QKeySequence(shortcut.key), nullptr, nullptr);
  QObject::connect(created, &QShortcut::activated, created,
                   [callback = shortcut.callback] { callback(); });
}

void TLUIManager::addDockPanel(DockPanel* panel, Qt::DockWidgetArea area) {
  MainWindow* main = window();
  // A panel without a dock widget is not recorded either, so DockPanel::setWidget must come before
  // this call.
  if (!main || !panel->dockWidget()) return;
  main->addDockWidget(area, panel->dockWidget());
  d_func<TLUIManagerPrivate>()->dockPanels.insert(panel->name(), panel);
  // The menu is found by object name. Adding a panel again, as DockPanel::tabify may do, leaves
  // one entry, because Qt moves an action the menu already holds.
  if (auto* panels = main->findChild<QMenu*>("dockPanels")) {
    panels->addAction(panel->dockWidget()->toggleViewAction());
  }
}

void TLUIManager::splitDockPanels(DockPanel* first, DockPanel* second,
                                  Qt::Orientation orientation) {
  if (orientation != Qt::Horizontal && orientation != Qt::Vertical) return;
  if (!first->dockWidget() || !second->dockWidget()) return;
  // Only the first panel's parent is looked at; the second is moved beside it for Qt::Horizontal
  // or below it for Qt::Vertical.
  if (auto* main = qobject_cast<QMainWindow*>(first->dockWidget()->parentWidget())) {
    main->splitDockWidget(first->dockWidget(), second->dockWidget(), orientation);
  }
}

DockPanel* TLUIManager::dockPanel(const QString& name) {
  return d_func<TLUIManagerPrivate>()->dockPanels.value(name);
}

void TLUIManager::insertMenu(const QString& name, Menu* menu) {
  MainWindow* main = window();
  if (!main || !menu->qMenu()) return;
  QMenuBar* bar = main->menuBar();
  QMenu* help = main->findChild<QMenu*>("Help");
  // New menus go just before Help, so Help stays to their right; without a Help menu they go to
  // the end.
  if (help) {
    bar->insertMenu(help->menuAction(), menu->qMenu());
  } else {
    bar->addMenu(menu->qMenu());
  }
  // The name is the caller's key, not the menu's title. Reusing it replaces the record but leaves
  // the earlier menu in the bar.
  d_func<TLUIManagerPrivate>()->menus.insert(name, menu);
}

Menu* TLUIManager::findMenu(const QString& name) {
  auto* d = d_func<TLUIManagerPrivate>();
  // Recorded menus win over a window menu with the same object name. A window menu is wrapped on
  // the first lookup and recorded, so the next call returns the same wrapper.
  if (Menu* recorded = d->menus.value(name)) return recorded;
  MainWindow* main = window();
  QMenu* existing = main ? main->findChild<QMenu*>(name) : nullptr;
  if (!existing) return nullptr;
  auto* wrapper = new Menu();
  wrapper->setQMenu(existing);
  internal::windowMenuWrappers().push_back(wrapper);
  d->menus.insert(name, wrapper);
  return wrapper;
}

// Takes the menu off the bar and forgets it, deleting neither the wrapper nor the QMenu. Returns 1
// for a recorded name and 0 otherwise; a window menu that findMenu has not yet recorded therefore
// gives 0 and stays.
int TLUIManager::removeMenu(const QString& name) {
  auto* d = d_func<TLUIManagerPrivate>();
  Menu* menu = d->menus.value(name);
  if (!menu) return 0;
  if (window() && menu->qMenu()) window()->menuBar()->removeAction(menu->qMenu()->menuAction());
  return d->menus.remove(name);
}

void TLUIManager::addToolBar(QToolBar* toolBar) {
  if (MainWindow* main = window()) main->addToolBar(toolBar);
}

void TLUIManager::addCentralWidget(QWidget* widget) {
  if (MainWindow* main = window()) main->captureForm()->InsertCentralWidget(widget);
}

QWidget* TLUIManager::centralWidget() {
  MainWindow* main = window();
  // Returns the capture form itself, not a widget given to addCentralWidget.
  return main ? main->captureForm() : nullptr;
}

QMainWindow* TLUIManager::mainWindow() { return window(); }

void TLUIManager::enterFullScreen() {
  if (MainWindow* main = window()) main->setFullScreen(true);
}

void TLUIManager::exitFullScreen() {
  if (MainWindow* main = window()) main->setFullScreen(false);
}

bool TLUIManager::isFullScreen() {
  MainWindow* main = window();
  return main && main->isFullScreen();
}

void TLUIManager::addSettingsPanel(ISettingsPanel* panel) {
  VTSettingsDlg::addSettingsPanel(panel);
}

void TLUIManager::removeSettingsPanel(ISettingsPanel* panel) {
  VTSettingsDlg::removeSettingsPanel(panel);
}

int TLUIManager::showMessageBox(const QString& text, int type, QWidget* parent) {
  // Zero is also the answer when there is no GUI manager and no box was shown.
  return guiManager() ? guiManager()->messageBox(text, type, QString(), parent) : 0;
}

void TLUIManager::showStatusMessage(const QString& text, int level, bool animate, bool autoClear) {
  if (guiManager()) guiManager()->showStatusMessage(text, level, animate, autoClear);
}

// The bar is returned even without a GUI manager. It stays owned here and dies in endProgress, so
// callers must neither delete it nor use it after that.
ProgressBar* TLUIManager::beginProgress() {
  auto* d = d_func<TLUIManagerPrivate>();
  d->progressBar = new ProgressBar();
  if (guiManager()) guiManager()->beginProgress();
  return d->progressBar;
}

void TLUIManager::endProgress() {
  auto* d = d_func<TLUIManagerPrivate>();
  if (guiManager()) guiManager()->endProgress();
  delete d->progressBar;
  d->progressBar = nullptr;
}

void TLUIManager::setContactEditWidget(QWidget* widget) {
  d_func<TLUIManagerPrivate>()->contactEditWidget = widget;
}

QWidget* TLUIManager::contactEditWidget() {
  return d_func<TLUIManagerPrivate>()->contactEditWidget;
}

}  // namespace tlsdk
