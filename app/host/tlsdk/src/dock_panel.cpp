/*
 * Wraps a dock widget of the main window and tells registered listeners when it is shown or
 * hidden. setWidget builds the dock widget and ties its visibility signal to fanOut, which calls
 * the listeners one by one. Until setWidget has run there is no dock widget, and setIcon, setTitle
 * and tabify do nothing.
 */
#include "tlsdk/dock_panel.h"

#include <QMainWindow>

#include <algorithm>
#include <list>

#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_dock_widget.h"
#include "tlsdk/ui_manager.h"
#include "ui_manager_instance.h"

namespace tlsdk {
namespace internal {

class DockPanelPrivate : public TLDPtr {
 public:
  DockPanelPrivate(DockPanel* q, const QString& name) : q(q), name(name) {}
  // The listeners hear nothing of the dock widget's end: the panel is going with it.
  ~DockPanelPrivate() override { dropDockWidget(); }

  void dropDockWidget() {
    // Disconnecting comes first because deleting a visible dock widget can hide it, and that
    // signal would reach the listeners.
    QObject::disconnect(fanOutConnection);
    delete dockWidget;
    dockWidget = nullptr;
  }

  bool isRegistered(DockPanel::IDelegate* delegate) const {
    return std::find(listeners.begin(), listeners.end(), delegate) != listeners.end();
  }

  // Tells every listener registered when the round starts, in registration order. A listener
  // removed during the round may already be deleted, so it is not called for the rest of it.
  void fanOut(void (DockPanel::IDelegate::*notify)(DockPanel*)) {
    // The copy lets a listener add or remove listeners from its callback. With A, B and C
    // registered, if A removes B and adds D, this round calls A and C; D waits for the next one.
    const std::list<DockPanel::IDelegate*> round = listeners;
    for (DockPanel::IDelegate* listener : round) {
      if (!isRegistered(listener)) continue;
      current = listener;
      (listener->*notify)(q);
    }
    current = nullptr;
  }

  DockPanel* q;
  std::list<DockPanel::IDelegate*> listeners;
  DockPanel::IDelegate* current = nullptr;
  VTDockWidget* dockWidget = nullptr;
  QString name;
  QMetaObject::Connection fanOutConnection;
};

}  // namespace internal

using internal::DockPanelPrivate;

DockPanel::DockPanel(const QString& name) : TLQPtr(new DockPanelPrivate(this, name)) {}

bool DockPanel::setWidget(QWidget* content) {
  auto* d = d_func<DockPanelPrivate>();
  TellurApplication* app = TellurApplication::instance();
  // A second call replaces the dock widget together with the content it owns, so an icon or title
  // set earlier has to be set again.
  d->dropDockWidget();
  d->dockWidget = new VTDockWidget(QString(), app ? app->mainWindow() : nullptr);
  // QMainWindow saves and restores dock layouts by object name.
  d->dockWidget->setObjectName(d->name);
  d->dockWidget->setWidget(content);
  // Qt also emits this signal when the panel's tab is selected or covered by another, so listeners
  // hear of tab switches too.
  d->fanOutConnection =
      QObject::connect(d->dockWidget, &QDockWidget::visibilityChanged, [d](bool visible) {
        d->fanOut(visible ? &IDelegate::onPanelShown : &IDelegate::onPanelHidden);
      });
  return true;
}

bool DockPanel::addDelegate(IDelegate* delegate) {
  auto* d = d_func<DockPanelPrivate>();
  if (d->isRegistered(delegate)) return false;
  d->listeners.push_back(delegate);
  return true;
}

void DockPanel::removeDelegate(IDelegate* delegate) {
  auto* d = d_func<DockPanelPrivate>();
  const auto found = std::find(d->listeners.begin(), d->listeners.end(), delegate);
  if (found != d->listeners.end()) d->listeners.erase(found);
}

void DockPanel::setIcon(const QString& iconPath) {
  if (VTDockWidget* dock = dockWidget()) dock->setIcon(iconPath);
}

void DockPanel::setTitle(const QString& title) {
  if (VTDockWidget* dock = dockWidget()) dock->setTitle(title);
}

void DockPanel::tabify(DockPanel* other) {
  VTDockWidget* dock = dockWidget();
  auto* window = dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr;
  TLUIManager* ui = internal::liveUIManager();
  if (!window || !other->dockWidget() || !ui) return;
  // The other panel joins this one's area first, which also records it in the UI manager; only
  // then can the two be stacked as tabs.
  ui->addDockPanel(other, window->dockWidgetArea(dock));
  window->tabifyDockWidget(dock, other->dockWidget());
}

QString DockPanel::name() const { return d_func<DockPanelPrivate>()->name; }

VTDockWidget* DockPanel::dockWidget() const { return d_func<DockPanelPrivate>()->dockWidget; }

}  // namespace tlsdk
