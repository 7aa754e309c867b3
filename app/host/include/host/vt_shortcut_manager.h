// The registry of the application's keyboard shortcuts. Every window part that wants a shortcut
// asks here with a default key and a description; the manager creates the window shortcut with
// the user's own key for that default when the user has one, and remembers it for the shortcut
// settings page. The user's keys live in "shortcuts.xml" in the user data folder (read at the
// start, written when the shortcut page applies and at shutdown); on a first start the older
// "acceleratorconfig.xml" there is read instead. GUI thread only.
#pragma once

#include <QKeySequence>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QShortcut>
#include <QString>

#include <functional>

class QWidget;

struct ShortcutRecord {
  QPointer<QShortcut> shortcut;  // owned by its parent widget; null once that widget is gone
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

  // Reads the user's keys: "shortcuts.xml" when it exists, else "acceleratorconfig.xml" when that
  // exists. Registered shortcuts take their user key at once, later ones when they register.
  void load();
  // Writes "shortcuts.xml" with every registered shortcut's default and current key. The file is
  // replaced whole or not at all: a failed write keeps the previous file, and is not reported.
  void save();
  // save(), then forgets every registration (the shortcuts stay with their widgets); the user's
  // keys stay.
  void saveAndClear();

  // The user shortcut files in the user data folder.
  static QString shortcutsFilePath();
  static QString acceleratorConfigFilePath();

 private:
  void readShortcuts(const QString& path);
  void readAcceleratorConfig(const QString& path);
  void setUserKey(const QKeySequence& defaultKey, const QKeySequence& userKey);

  QMap<QKeySequence, ShortcutRecord> registry_;
  // Default key -> the user's key, as the user's shortcut file gives them.
  QMap<QKeySequence, QKeySequence> userKeys_;
};
