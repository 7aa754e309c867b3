/*
 * Wraps a module's content in a dock widget of the main window and passes its visibility changes
 * on to the panel's listeners. The dock widget exists from setWidget() on; before that, icon,
 * title and tabify calls do nothing. The panel deletes it when the content is set anew or the
 * panel goes.
 */
#include "tlsdk/dock_panel.h"

#include <QMainWindow>

#include "host_access.h"
#include "listener_list.h"
#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"
#include "widgets/vt_dock_widget.h"

namespace tlsdk {
namespace internal {

class DockPanelPrivate : public TLDPtr {
 public:
  DockPanelPrivate(DockPanel* q, const QString& name) : q(q), name(name) {}
  // The listeners hear nothing of the dock widget's end: the panel is going with it.
  ~DockPanelPrivate() override { dropDockWidget(); }

  void dropDockWidget() {
    // Comes before the delete, since a dock widget hiding on its way out could otherwise reach the
    // listeners. A connection that was not made yet is harmless here.
    QObject::disconnect(fanOutConnection);
    delete dockWidget;
    dockWidget = nullptr;
  }

  void fanOut(void (DockPanel::IDelegate::*notify)(DockPanel*)) {
    listeners.fanOut([this, notify](DockPanel::IDelegate* listener) { (listener->*notify)(q); });
  }

  DockPanel* q;
  ListenerList<DockPanel::IDelegate> listeners;
  VTDockWidget* dockWidget = nullptr;
  QString name;
  QMetaObject::Connection fanOutConnection;
};

}  // namespace internal

using internal::DockPanelPrivate;

DockPanel::DockPanel(const QString& name) : TLQPtr(new DockPanelPrivate(this, name)) {}

// Each call builds a new dock widget, so an icon or title given earlier has to be set again.
// Without a host it has no parent window, and tabify() then has no effect.
bool DockPanel::setWidget(QWidget* content) {
  auto* d = d_func<DockPanelPrivate>();
  IApplicationHost* host = internal::currentHost();
  d->dropDockWidget();
  d->dockWidget = new VTDockWidget(QString(), host ? host->mainWindow() : nullptr);
  // QMainWindow saves and restores its layout by object name, so the panel's name should be unique
  // and stay the same between runs.
  d->dockWidget->setObjectName(d->name);
  d->dockWidget->setWidget(content);
  // The lambda holds a bare d, which is sound because the destructor of d cuts this connection
  // first.
  d->fanOutConnection =
      QObject::connect(d->dockWidget, &QDockWidget::visibilityChanged, [d](bool visible) {
        d->fanOut(visible ? &IDelegate::onPanelShown : &IDelegate::onPanelHidden);
      });
  return true;
}

bool DockPanel::addDelegate(IDelegate* delegate) {
  return d_func<DockPanelPrivate>()->listeners.add(delegate);
}

void DockPanel::removeDelegate(IDelegate* delegate) {
  d_func<DockPanelPrivate>()->listeners.remove(delegate);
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
  TLApplication* framework = TLApplication::instance();
  TLUIManager* ui = framework ? framework->uiManager() : nullptr;
  if (!window || !other->dockWidget() || !ui) return;
  // The other panel joins this one's dock area through the UI manager first, which also records
  // it; then the two are tabbed together.
  ui->addDockPanel(other, window->dockWidgetArea(dock));
  window->tabifyDockWidget(dock, other->dockWidget());
}

QString DockPanel::name() const { return d_func<DockPanelPrivate>()->name; }

VTDockWidget* DockPanel::dockWidget() const { return d_func<DockPanelPrivate>()->dockWidget; }

}  // namespace tlsdk
