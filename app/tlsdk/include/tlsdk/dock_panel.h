// A named dockable panel of a module. Its dock widget is made by setWidget, with the main window as
// parent, and deleted with the panel; listeners hear when the panel is shown or hidden.
#pragma once

#include <QString>

#include "tlsdk/tl_ptr.h"

class QWidget;
class VTDockWidget;

namespace tlsdk {

class DockPanel : public TLQPtr {
 public:
  class IDelegate {
   public:
    virtual void onPanelHidden(DockPanel*) {}
    virtual void onPanelShown(DockPanel*) {}
    virtual ~IDelegate() = default;
  };

  explicit DockPanel(const QString& name);

  // Puts content into a new dock widget named after the panel. Always true.
  bool setWidget(QWidget* content);
  // false, and nothing changes, for a listener already registered.
  bool addDelegate(IDelegate* delegate);
  // Unregisters the listener; an unknown one changes nothing. A listener removed while the panel
  // tells its listeners is not called for the rest of that round.
  void removeDelegate(IDelegate* delegate);
  void setIcon(const QString& iconPath);
  void setTitle(const QString& title);
  // Adds the other panel in this panel's dock area and stacks it onto this one as a tab.
  void tabify(DockPanel* other);
  QString name() const;

  // Null until setWidget.
  VTDockWidget* dockWidget() const;
};

}  // namespace tlsdk
