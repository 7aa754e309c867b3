/*
 * Lets modules add to and drive the host's user interface: menus, dock panels, shortcuts, messages
 * and progress. Calls look up the current host afresh and pass the work on; with no host, or no
 * main window where one is needed, they mostly do nothing or return null, false or 0. Menus and
 * dock panels are also recorded by name, so that one module can find what another has added. The
 * recorded objects stay with their owners, while the progress bar belongs to the manager.
 */
#include "tlsdk/ui_manager.h"

#include <QDialog>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <vector>

#include "host_access.h"
#include "tlsdk/capture_form.h"
#include "tlsdk/dock_panel.h"
#include "tlsdk/menu.h"
#include "tlsdk/progress_bar.h"
#include "tlsdk/settings_panel.h"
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
  // Covers a beginProgress that was not followed by endProgress.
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

using internal::currentHost;

// Null both without a host and with a host that has no window, so a non-null result also tells
// callers that currentHost() may be used.
QMainWindow* window() { return currentHost() ? currentHost()->mainWindow() : nullptr; }

ICaptureForm* captureForm() { return currentHost() ? currentHost()->captureForm() : nullptr; }

}  // namespace

TLUIManager::TLUIManager() : TLQPtr(new TLUIManagerPrivate(this)) {}

void TLUIManager::registerShortcut(const Shortcut& shortcut) {
  QShortcut* created = currentHost()
                           ? currentHost()->addShortcut(shortcut.widget, shortcut.description,
                                                        QKeySequence(shortcut.key))
                           : nullptr;
  if (!created) return;
  // The shortcut is its own context object, so the connection ends when it is deleted. The
  // callback is copied because the caller's Shortcut may be gone when the key is pressed.
  QObject::connect(created, &QShortcut::activated, created,
                   [callback = shortcut.callback] { callback(); });
}

// A panel without a dock widget, or one added while there is no window, is not recorded either, so
// dockPanel does not find it.
void TLUIManager::addDockPanel(DockPanel* panel, Qt::DockWidgetArea area) {
  QMainWindow* main = window();
  if (!main || !panel->dockWidget()) return;
  main->addDockWidget(area, panel->dockWidget());
  d_func<TLUIManagerPrivate>()->dockPanels.insert(panel->name(), panel);
  // The window's menu with the object name "dockPanels", if present, gets the dock widget's own
  // show/hide action, which Qt keeps in step with its visibility.
  if (auto* panels = main->findChild<QMenu*>("dockPanels")) {
    panels->addAction(panel->dockWidget()->toggleViewAction());
  }
}

void TLUIManager::splitDockPanels(DockPanel* first, DockPanel* second,
                                  Qt::Orientation orientation) {
  if (orientation != Qt::Horizontal && orientation != Qt::Vertical) return;
  if (!first->dockWidget() || !second->dockWidget()) return;
  // The window comes from the first panel's parent, not from the host: adding a dock widget makes
  // the main window its parent. A first panel that has not been added yet leaves the layout
  // unchanged.
  if (auto* main = qobject_cast<QMainWindow*>(first->dockWidget()->parentWidget())) {
    main->splitDockWidget(first->dockWidget(), second->dockWidget(), orientation);
  }
}

DockPanel* TLUIManager::dockPanel(const QString& name) {
  return d_func<TLUIManagerPrivate>()->dockPanels.value(name);
}

// Places the menu before the one with the object name "Help", or at the end of the bar when there
// is none.
void TLUIManager::insertMenu(const QString& name, Menu* menu) {
  QMainWindow* main = window();
  if (!main || !menu->qMenu()) return;
  QMenuBar* bar = main->menuBar();
  QMenu* help = main->findChild<QMenu*>("Help");
  if (help) {
    bar->insertMenu(help->menuAction(), menu->qMenu());
  } else {
    bar->addMenu(menu->qMenu());
  }
  d_func<TLUIManagerPrivate>()->menus.insert(name, menu);
}

// Looks among the recorded names first, then for a QMenu of the window with that object name. One
// found there is wrapped and recorded, so the next call with the name returns the same wrapper.
Menu* TLUIManager::findMenu(const QString& name) {
  auto* d = d_func<TLUIManagerPrivate>();
  if (Menu* recorded = d->menus.value(name)) return recorded;
  QMainWindow* main = window();
  QMenu* existing = main ? main->findChild<QMenu*>(name) : nullptr;
  if (!existing) return nullptr;
  auto* wrapper = new Menu();
  wrapper->setQMenu(existing);
  internal::windowMenuWrappers().push_back(wrapper);
  d->menus.insert(name, wrapper);
  return wrapper;
}

// Returns the number of records removed: 1, or 0 for an unknown name.
int TLUIManager::removeMenu(const QString& name) {
  auto* d = d_func<TLUIManagerPrivate>();
  Menu* menu = d->menus.value(name);
  if (!menu) return 0;
  // Takes the menu's action off the bar; neither the QMenu nor its wrapper is deleted.
  if (window() && menu->qMenu()) window()->menuBar()->removeAction(menu->qMenu()->menuAction());
  return d->menus.remove(name);
}

void TLUIManager::addToolBar(QToolBar* toolBar) {
  if (window()) currentHost()->addToolBar(toolBar);
}

void TLUIManager::addCentralWidget(QWidget* widget) {
  if (ICaptureForm* form = captureForm()) form->InsertCentralWidget(widget);
}

// The capture form itself serves as the central widget; addCentralWidget inserts into it. Null
// without a form.
QWidget* TLUIManager::centralWidget() { return captureForm(); }

QMainWindow* TLUIManager::mainWindow() { return window(); }

void TLUIManager::enterFullScreen() {
  if (window()) currentHost()->setFullScreen(true);
}

void TLUIManager::exitFullScreen() {
  if (window()) currentHost()->setFullScreen(false);
}

bool TLUIManager::isFullScreen() { return window() && currentHost()->isFullScreen(); }

// The tlsdk:: qualifier is needed: inside the class the plain name means this method, which would
// then call itself.
void TLUIManager::addSettingsPanel(ISettingsPanel* panel) { tlsdk::addSettingsPanel(panel); }

void TLUIManager::removeSettingsPanel(ISettingsPanel* panel) { tlsdk::removeSettingsPanel(panel); }

int TLUIManager::showMessageBox(const QString& text, int type, QWidget* parent) {
  return currentHost() ? currentHost()->messageBox(text, type, parent) : 0;
}

void TLUIManager::showStatusMessage(const QString& text, int level, bool animate, bool autoClear) {
  if (currentHost()) currentHost()->showStatusMessage(text, level, animate, autoClear);
}

// Without a host the dialog runs its own modal loop, so the caller still gets a real result.
int TLUIManager::execModal(QDialog& dialog) {
  return currentHost() ? currentHost()->execModal(dialog) : dialog.exec();
}

void TLUIManager::showLoading(QWidget* parent, int x, int y, bool disableParent) {
  if (currentHost()) currentHost()->showLoading(parent, x, y, disableParent);
}

void TLUIManager::hideLoading() {
  if (currentHost()) currentHost()->hideLoading();
}

bool TLUIManager::isSearchingHintShown() {
  return currentHost() && currentHost()->isSearchingHintShown();
}

void TLUIManager::hideSearchingHint() {
  if (currentHost()) currentHost()->hideSearchingHint();
}

// The returned bar belongs to the manager and must not be deleted or used after endProgress.
ProgressBar* TLUIManager::beginProgress() {
  auto* d = d_func<TLUIManagerPrivate>();
  d->progressBar = new ProgressBar();
  if (currentHost()) currentHost()->beginProgress();
  return d->progressBar;
}

void TLUIManager::endProgress() {
  auto* d = d_func<TLUIManagerPrivate>();
  if (currentHost()) currentHost()->endProgress();
  // Invalidates the pointer beginProgress returned; with no bar open the delete of null has no
  // effect.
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
