// Menus and menu entries that modules place through the UI manager.
#pragma once

#include <QString>

#include <functional>

#include "tlsdk/tl_ptr.h"

class QAction;
class QMenu;

namespace tlsdk {

class MenuItem : public TLQPtr {
 public:
  MenuItem();

  void setText(const QString& text);
  void setEnabled(bool enabled);
  void setVisible(bool visible);
  // Runs the callback when the entry is triggered; each call adds one more connection.
  void setTriggerCallback(std::function<void()> callback);

  QAction* action() const;
};

class Menu : public TLQPtr {
 public:
  Menu();

  // The QMenu this menu stands for; owned from now on.
  void setQMenu(QMenu* menu);
  // Adds the item's action to the menu and keeps the item (owned).
  void addItem(MenuItem* item);

  QMenu* qMenu() const;
};

}  // namespace tlsdk
