/*
 * Wraps Qt's actions and menus for modules. An item owns its QAction, and a menu owns its items
 * and the QMenu given to it, so deleting a Menu ends them all. Give a menu its QMenu before adding
 * items.
 */
#include "tlsdk/menu.h"

#include <QAction>
#include <QMenu>

#include <list>

namespace tlsdk {
namespace internal {

class MenuItemPrivate : public TLDPtr {
 public:
  // The action has no Qt parent, so the item has to delete it; a deleted QAction leaves the menus
  // showing it.
  explicit MenuItemPrivate(MenuItem* q) : q(q), action(new QAction(nullptr)) {}
  ~MenuItemPrivate() override { delete action; }

  MenuItem* q;
  QAction* action;
};

class MenuPrivate : public TLDPtr {
 public:
  explicit MenuPrivate(Menu* q) : q(q) {}
  ~MenuPrivate() override {
    for (MenuItem* item : items) delete item;
    delete menu;
  }

  Menu* q;
  QMenu* menu = nullptr;
  std::list<MenuItem*> items;
};

}  // namespace internal

using internal::MenuItemPrivate;
using internal::MenuPrivate;

MenuItem::MenuItem() : TLQPtr(new MenuItemPrivate(this)) {}

void MenuItem::setText(const QString& text) { action()->setText(text); }

void MenuItem::setEnabled(bool enabled) { action()->setEnabled(enabled); }

void MenuItem::setVisible(bool visible) { action()->setVisible(visible); }

void MenuItem::setTriggerCallback(std::function<void()> callback) {
  // Callbacks add up: after a second call, one trigger runs both. Pass a callable function, as an
  // empty one throws when triggered.
  QObject::connect(action(), &QAction::triggered, [callback](bool) { callback(); });
}

QAction* MenuItem::action() const { return d_func<MenuItemPrivate>()->action; }

Menu::Menu() : TLQPtr(new MenuPrivate(this)) {}

void Menu::setQMenu(QMenu* menu) { d_func<MenuPrivate>()->menu = menu; }

void Menu::addItem(MenuItem* item) {
  auto* d = d_func<MenuPrivate>();
  // An item added while there is no QMenu is kept but not shown, and setQMenu does not add it
  // later.
  if (d->menu) d->menu->addAction(item->action());
  // The menu deletes the item from here on, so an item belongs in one menu and its maker must not
  // delete it.
  d->items.push_back(item);
}

QMenu* Menu::qMenu() const { return d_func<MenuPrivate>()->menu; }

}  // namespace tlsdk
