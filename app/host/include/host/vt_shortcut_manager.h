// The registry of the application's keyboard shortcuts. Every window part that wants a shortcut
// asks here with a default key and a description; the manager creates the window shortcut with
// the user's own key for that default when the user has one, and remembers it for the shortcut
// settings page. GUI thread only.
#pragma once

#include <QKeySequence>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class QShortcut;
class QWidget;

struct ShortcutRecord {
  QShortcut* shortcut = nullptr;  // owned by its parent widget
  QKeySequence defaultKey;
  std::function<QString()> description;  // the translated description whenever it is called
};

class VTShortCutManager : public QObject {
  Q_OBJECT

 public:
  explicit VTShortCutManager(QObject* parent = nullptr);

  // Creates a window-context shortcut on parent and records it under its default key, replacing
  // an earlier record of that key. Connects activated() to receiver's member (a slot or a signal
  // in Qt's string form) when both are given; the caller may connect it further.
  QShortcut* addShortcut(QWidget* parent, std::function<QString()> description,
                         const QKeySequence& defaultKey, QObject* receiver = nullptr,
                         const char* member = nullptr);

  // The registry in ascending order of the default key.
  QMap<QKeySequence, ShortcutRecord> shortcuts() const { return registry_; }

 private:
  QMap<QKeySequence, ShortcutRecord> registry_;
  // Default key -> the user's key, as the user's shortcut file gives them.
  QMap<QKeySequence, QKeySequence> userKeys_;
};
