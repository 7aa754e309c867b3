#include "host/vt_shortcut_manager.h"

#include <QShortcut>
#include <QWidget>

VTShortCutManager::VTShortCutManager(QObject* parent) : QObject(parent) {}

QShortcut* VTShortCutManager::addShortcut(QWidget* parent, std::function<QString()> description,
                                          const QKeySequence& defaultKey, QObject* receiver,
                                          const char* member) {
  const QKeySequence key = userKeys_.value(defaultKey, defaultKey);
  auto* shortcut = new QShortcut(key, parent, nullptr, nullptr, Qt::WindowShortcut);
  registry_.insert(defaultKey, ShortcutRecord{shortcut, defaultKey, std::move(description)});
  if (receiver && member) connect(shortcut, SIGNAL(activated()), receiver, member);
  return shortcut;
}
