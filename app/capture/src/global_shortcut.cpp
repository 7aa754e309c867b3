#include "capture/global_shortcut.h"

#include <QCoreApplication>
#include <QKeyEvent>

GlobalShortcut::GlobalShortcut(QObject* parent) : QObject(parent) {}

GlobalShortcut::~GlobalShortcut() { setShortcut(QKeySequence()); }

void GlobalShortcut::setShortcut(const QKeySequence& key) {
  const bool hasKey = !key.isEmpty() && key[0] != Qt::Key_unknown;
  key_ = hasKey ? key : QKeySequence();
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || hasKey == filtering_) return;
  if (hasKey) {
    app->installEventFilter(this);
  } else {
    app->removeEventFilter(this);
  }
  filtering_ = hasKey;
}

bool GlobalShortcut::eventFilter(QObject* watched, QEvent* event) {
  // A key press reaches the filter once for the window and again for each widget it is sent to;
  // only the one for a widget counts.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || key_.isEmpty()) {
    return false;
  }
  auto* press = static_cast<QKeyEvent*>(event);
  if (press->isAutoRepeat()) return false;
  const int combined = press->key() | static_cast<int>(press->modifiers() & ~Qt::KeypadModifier);
  const int wanted = key_[0] & ~static_cast<int>(Qt::KeypadModifier);
  if (combined != wanted) return false;
  emit activated();
  return true;
}
