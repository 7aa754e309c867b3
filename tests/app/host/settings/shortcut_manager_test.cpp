// The shortcut manager's user files: what "shortcuts.xml" and the older "acceleratorconfig.xml"
// give the registered shortcuts, the file it writes, a write that fails, and the files in a whole
// start and quit of the application.
#include <sys/resource.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QShortcut>
#include <QWidget>

#include <csignal>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_shortcut_manager.h"
#include "host_frame.h"
#include "qt_printers.h"

namespace {

using hosttest::makeFile;
using hosttest::readAll;
using Keys = std::map<std::string, std::string>;  // default key -> current key

// A manager of its own with shortcuts on a widget of its own, and no user files around it.
class ShortcutFiles : public testing::Test {
 protected:
  // The paths come from static functions and so are the same for every manager; a file left by an
  // earlier test would be loaded by the next one.
  void SetUp() override { removeFiles(); }
  void TearDown() override { removeFiles(); }

  static void removeFiles() {
    QFile::remove(VTShortCutManager::shortcutsFilePath());
    QFile::remove(VTShortCutManager::acceleratorConfigFilePath());
  }
  static void writeShortcuts(const QByteArray& xml) {
    writeFile(VTShortCutManager::shortcutsFilePath(), xml);
  }
  static void writeAccelerators(const QByteArray& xml) {
    writeFile(VTShortCutManager::acceleratorConfigFilePath(), xml);
  }
  static void writeFile(const QString& path, const QByteArray& content) {
    // makeFile takes the folder and the name apart, so the full path is split here.
    const QFileInfo file(path);
    makeFile(file.dir(), file.fileName(), content);
  }

  // The description goes in as a function holding its own copy of the text, since the manager may
  // ask for it long after this call, for instance when it saves. The shortcut returned already has
  // the user's key if a loaded file gave one for this default key.
  QShortcut* add(const char* defaultKey, const QString& description = "x") {
    return manager_.addShortcut(
        &window_, [description] { return description; }, QKeySequence(defaultKey));
  }
  // Every registered shortcut's current key, by default key.
  Keys keys() const {
    // Plain strings make the comparison and its failure output readable. toString() gives portable
    // text, and a shortcut without a key gives an empty string.
    Keys current;
    for (const ShortcutRecord& record : manager_.shortcuts()) {
      current[record.defaultKey.toString().toStdString()] =
          record.shortcut->key().toString().toStdString();
    }
    return current;
  }

  QWidget window_;
  VTShortCutManager manager_;
};

// Wraps entries in the root element the manager accepts. The version can be set so that a test can
// build a file that has to be turned down.
QByteArray shortcutsFile(const QByteArray& keys, const QByteArray& version = "1.0") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Shortcuts version=\"" + version + "\">" +
         keys + "</Shortcuts>\n";
}

// One entry, the default key first and the user's key second, the order the reader goes by. The
// text is not escaped, so keys such as "Ctrl+<" would make malformed XML.
QByteArray key(const QByteArray& defaultKey, const QByteArray& user) {
  return "<Key desc=\"d\"><Default>" + defaultKey + "</Default><User>" + user + "</User></Key>";
}

TEST_F(ShortcutFiles, WhatTheFilesGiveTheShortcuts) {
  // What every shortcut has when no file changes it. Each case below lists only its differences,
  // so an entry that wrongly touches another shortcut is noticed as well.
  const Keys defaults = {
      {"Ctrl+Up", "Ctrl+Up"}, {"Ctrl+R", "Ctrl+R"}, {"Q", "Q"}, {"Ctrl+F", "Ctrl+F"}};
  // The older format names a shortcut by id and its key by number: id 22 with key 82, ctrl 1 and
  // alt 1 turns Ctrl+R into Ctrl+Alt+R. A modifier counts only when it is exactly "1", so key 85
  // with ctrl "2" and shift "yes" gives a bare U. An item without an id is read as id 0, which is
  // Ctrl+Up, and elements not called "item" are passed over.
  const struct {
    const char* name;
    const char* shortcuts;  // null: no such file
    const char* accelerators;
    Keys changed;  // the keys that differ from their defaults
  } cases[] = {
      {"no file", nullptr, nullptr, {}},
      {"user keys",
       "<Key><Default>Ctrl+Up</Default><User>Ctrl+U</User></Key>"
       "<Key><Default>Q</Default><User>Alt+Q</User></Key>",
       nullptr,
       {{"Ctrl+Up", "Ctrl+U"}, {"Q", "Alt+Q"}}},
      {"an empty user key",
       "<Key><Default>Ctrl+F</Default><User></User></Key>",
       nullptr,
       {{"Ctrl+F", ""}}},
      {"child names do not matter, more children are skipped",
       "<Key><A>Ctrl+R</A><B>F9</B><C>F10</C></Key><Other><Default>Q</Default><User>W</User>"
       "</Other>",
       nullptr,
       {{"Ctrl+R", "F9"}}},
      {"a later entry wins",
       "<Key><Default>Q</Default><User>F1</User></Key>"
       "<Key><Default>Q</Default><User>F2</User></Key>",
       nullptr,
       {{"Q", "F2"}}},
      {"portable names",
       "<Key><Default>Ctrl+Up</Default><User>Ctrl+PgUp</User></Key>",
       nullptr,
       {{"Ctrl+Up", "Ctrl+PgUp"}}},
      {"malformed after the first entry",
       "<Key><Default>Q</Default><User>F4</User></Key><Key><Default>Ctrl+R</Default><User>F5",
       nullptr,
       {{"Q", "F4"}}},
      {"id 22: key 82 with ctrl and alt",
       nullptr,
       "<item id=\"22\" key=\"82\" ctrl=\"1\" shift=\"0\" alt=\"1\"/>",
       {{"Ctrl+R", "Ctrl+Alt+R"}}},
      {"id 24 is skipped, the items after it are read",
       nullptr,
       "<item id=\"24\" key=\"70\" ctrl=\"1\"/><item id=\"-1\" key=\"71\"/>"
       "<item id=\"23\" key=\"70\" ctrl=\"1\" shift=\"1\"/>",
       {{"Ctrl+F", "Ctrl+Shift+F"}}},
      {"modifiers only when 1; no id is id 0",
       nullptr,
       "<item key=\"85\" ctrl=\"2\" shift=\"yes\" alt=\"0\"/><other id=\"7\" key=\"65\"/>",
       {{"Ctrl+Up", "U"}}},
      {"both files: only shortcuts.xml",
       "<Key><Default>Q</Default><User>F8</User></Key>",
       "<item id=\"22\" key=\"82\" ctrl=\"1\" alt=\"1\"/>",
       {{"Q", "F8"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so each case has to clear away the files of the one
    // before.
    removeFiles();
    // A null pointer means that the file does not exist at all, which is not the same as a file
    // without entries: an existing shortcuts.xml keeps the older file from being read.
    if (c.shortcuts) writeShortcuts(shortcutsFile(c.shortcuts));
    if (c.accelerators) {
      writeAccelerators(QByteArray("<accelerators>") + c.accelerators + "</accelerators>");
    }
    // Half the shortcuts register before loading, half after: the order does not matter.
    for (bool beforeLoad : {true, false}) {
      // A new manager for each round, since a manager remembers the user keys it has loaded and
      // would carry them into the next one.
      VTShortCutManager manager;
      QWidget window;
      const auto addTo = [&](const char* k) {
        manager.addShortcut(
            &window, [] { return QString("x"); }, QKeySequence(k));
      };
      if (beforeLoad) {
        addTo("Ctrl+Up");
        addTo("Q");
      } else {
        addTo("Ctrl+R");
        addTo("Ctrl+F");
      }
      // Has to serve both halves: shortcuts already registered change their key now, the others
      // get theirs when they are added below.
      manager.load();
      for (const char* k : {"Ctrl+Up", "Ctrl+R", "Q", "Ctrl+F"}) {
        // Adds just the two that are still missing. In the first round these are Ctrl+R and
        // Ctrl+F, in the second Ctrl+Up and Q. Adding one again would replace its record and hide
        // what load() did to the first.
        if (!manager.shortcuts().contains(QKeySequence(k))) addTo(k);
      }
      // Starts from the defaults and overwrites the changed ones; for "an empty user key" only
      // Ctrl+F becomes "".
      Keys expected = defaults;
      for (const auto& changed : c.changed) expected[changed.first] = changed.second;
      Keys current;
      for (const ShortcutRecord& record : manager.shortcuts()) {
        current[record.defaultKey.toString().toStdString()] =
            record.shortcut->key().toString().toStdString();
      }
      EXPECT_EQ(current, expected) << (beforeLoad ? "registered before" : "registered after");
    }
  }
}

TEST_F(ShortcutFiles, AFileOfAnotherVersionOrRootChangesNothing) {
  // Registered with its default before any load, so a file that was wrongly accepted would show at
  // once as F1.
  add("Q");
  for (const QByteArray& content :
       {shortcutsFile(key("Q", "F1"), "2.0"), shortcutsFile(key("Q", "F1"), ""),
        QByteArray("<Shortcut version=\"1.0\">") + key("Q", "F1") + "</Shortcut>",
        QByteArray("not xml")}) {
    // The contents are another version, an empty version, another root name and text that is no
    // XML. Each overwrites the one before.
    writeShortcuts(content);
    manager_.load();
    EXPECT_EQ(keys(), (Keys{{"Q", "Q"}})) << content.toStdString();
  }
  // The newer file has to go first: while it exists the older one is not read, and the check of
  // the wrong root "accel" would prove nothing.
  removeFiles();
  writeAccelerators("<accel><item id=\"7\" key=\"87\"/></accel>");
  manager_.load();
  EXPECT_EQ(keys(), (Keys{{"Q", "Q"}}));
}

TEST_F(ShortcutFiles, TheWrittenFile) {
  // Registered in another order than the one expected in the file, so that the test can tell
  // sorting by default key from the order of registration.
  add("Ctrl+PgUp", "Loop toggle");
  add("Q", "Left foot contact/uncontact");
  // An empty key stands for a shortcut the user has cleared. It has to be written as an empty
  // entry, because leaving it out would bring the default back at the next load.
  add("Shift+Q", "Left foot default")->setKey(QKeySequence());
  // The key is changed on the shortcut itself, without telling the manager; save() has to read the
  // current key from there.
  add("Ctrl+R", "Record")->setKey(QKeySequence("Ctrl+Alt+R"));
  manager_.save();
  const QByteArray written = readAll(VTShortCutManager::shortcutsFilePath());
  // Checked on the raw bytes, as the parsed document does not show how the text begins.
  EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Shortcuts"));
  QDomDocument document;
  ASSERT_TRUE(document.setContent(written));
  const QDomElement root = document.documentElement();
  EXPECT_EQ(root.tagName(), "Shortcuts");
  EXPECT_EQ(root.attribute("version"), "1.0");
  QStringList entries;
  // Walks over elements only, so the line breaks and indentation between the entries do not count.
  for (QDomElement k = root.firstChildElement(); !k.isNull(); k = k.nextSiblingElement()) {
    EXPECT_EQ(k.tagName(), "Key");
    const QDomElement first = k.firstChildElement();
    const QDomElement second = first.nextSiblingElement();
    EXPECT_EQ(first.tagName(), "Default");
    EXPECT_EQ(second.tagName(), "User");
    // Exactly two children, since the reader takes them by position.
    EXPECT_TRUE(second.nextSiblingElement().isNull());
    // One line per entry, such as "Record: Ctrl+R -> Ctrl+Alt+R"; a cleared key leaves nothing
    // behind the arrow.
    entries << k.attribute("desc") + ": " + first.text() + " -> " + second.text();
  }
  // In the order of the default keys (Q, Shift+Q, Ctrl+R, Ctrl+PgUp), keys in portable text.
  EXPECT_EQ(entries,
            (QStringList{"Left foot contact/uncontact: Q -> Q", "Left foot default: Shift+Q -> ",
                         "Record: Ctrl+R -> Ctrl+Alt+R", "Loop toggle: Ctrl+PgUp -> Ctrl+PgUp"}));

  // Read back by another manager, the file gives the same keys, the empty one included.
  VTShortCutManager next;
  QWidget window;
  // Loads before anything is registered, so each key has to wait in the manager until its shortcut
  // is added.
  next.load();
  for (const char* k : {"Ctrl+PgUp", "Q", "Shift+Q", "Ctrl+R"}) {
    next.addShortcut(
        &window, [] { return QString(); }, QKeySequence(k));
  }
  next.save();
  // Only Shift+Q was cleared, so one empty entry must survive the second round of reading and
  // writing.
  EXPECT_EQ(readAll(VTShortCutManager::shortcutsFilePath()).count("<User></User>"), 1);
  Keys reread;
  for (const ShortcutRecord& record : next.shortcuts()) {
    reread[record.defaultKey.toString().toStdString()] =
        record.shortcut->key().toString().toStdString();
  }
  EXPECT_EQ(reread, keys());
}

// Registering a default key again replaces its record: the first shortcut keeps its key and
// works, but is neither listed nor written.
TEST_F(ShortcutFiles, ARegistrationReplacedByALaterOne) {
  QShortcut* first = add("Ctrl+K", "First");
  QShortcut* second = add("Ctrl+K", "Second");
  EXPECT_NE(first, second);
  EXPECT_EQ(first->key(), QKeySequence("Ctrl+K"));
  EXPECT_EQ(manager_.shortcuts().size(), 1);
  // The record is found by its default key, so the later shortcut takes the place of the earlier
  // one instead of joining it.
  EXPECT_EQ(manager_.shortcuts().first().shortcut, second);
  manager_.save();
  const QByteArray written = readAll(VTShortCutManager::shortcutsFilePath());
  EXPECT_TRUE(written.contains("desc=\"Second\""));
  EXPECT_FALSE(written.contains("desc=\"First\""));
}

// A user key for a shortcut that is not registered waits for it, and one that never comes is
// dropped at the next write.
TEST_F(ShortcutFiles, AUserKeyWithoutItsShortcut) {
  // Neither key has a shortcut yet when the file is loaded. Q is added before the save, Ctrl+J
  // only after it.
  writeShortcuts(shortcutsFile(key("Ctrl+J", "F11") + key("Q", "F12")));
  manager_.load();
  add("Q");
  manager_.save();
  const QByteArray written = readAll(VTShortCutManager::shortcutsFilePath());
  EXPECT_FALSE(written.contains("Ctrl+J"));
  // The save dropped the entry from the file but not from the manager's memory, so a late
  // registration still receives F11.
  EXPECT_EQ(add("Ctrl+J")->key(), QKeySequence("F11"));
}

TEST_F(ShortcutFiles, SaveAndClearForgetsTheRegistrationsButNotTheUserKeys) {
  writeShortcuts(shortcutsFile(key("Q", "F12")));
  manager_.load();
  QShortcut* q = add("Q");
  // Writes first and forgets afterwards; the other way round the file would lose its entries.
  manager_.saveAndClear();
  EXPECT_TRUE(manager_.shortcuts().isEmpty());
  EXPECT_EQ(q->key(), QKeySequence("F12")) << "the shortcut stays with its widget";
  EXPECT_TRUE(readAll(VTShortCutManager::shortcutsFilePath()).contains("<User>F12</User>"));
  // The user's keys outlive the cleared records, so registering the same default key again gives
  // F12 without another load.
  EXPECT_EQ(add("Q")->key(), QKeySequence("F12"));
}

// A write that fails (here: the file size limit is hit halfway) leaves the previous file whole and
// no half-written file beside it.
TEST_F(ShortcutFiles, AFailingWriteKeepsTheOldFile) {
  const QByteArray old = shortcutsFile(key("Q", "F12"));
  writeShortcuts(old);
  // Eight entries make the new file far longer than the 64 bytes allowed below, so the write is
  // sure to fail partway.
  for (const char* k : {"Q", "W", "E", "R", "T", "Ctrl+Up", "Ctrl+Down", "Ctrl+Left"}) add(k);
  const QDir folder = QFileInfo(VTShortCutManager::shortcutsFilePath()).dir();
  // Listed beforehand, so that a temporary file left behind by the failed write shows as a
  // difference.
  const QStringList filesBefore = folder.entryList(QDir::Files);

  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
  // again, and the old value has to be restored below.
  const rlimit small{64, limit.rlim_max};
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write return an error instead, so this has to happen before the limit is set.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  manager_.save();
  // The limit applies to every file the process writes, so it is lifted right after the save, and
  // before the signal gets its old handler back.
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(readAll(VTShortCutManager::shortcutsFilePath()), old);
  EXPECT_EQ(folder.entryList(QDir::Files), filesBefore);
  // The same manager tries again: a failed save must not keep it from writing later.
  manager_.save();
  EXPECT_TRUE(readAll(VTShortCutManager::shortcutsFilePath()).contains("Ctrl+Left"))
      << "writes again once it can";
}

// The application loads the user's file in its start and writes it when it quits.
TEST(ShortcutFilesInTheApplication, StartGivesTheUserKeysAndQuittingWritesThem) {
  // Declared outside the block, because the file is read after the frame is gone.
  QString path;
  {
    // Declared before the frame, so it is in force for the whole life of the application and goes
    // after it.
    const hosttest::WithoutCaptureForm noForm;  // the window's own three shortcuts alone
    // The application is started further down, once the user's file is in place; a file written
    // after the start would come too late to be loaded.
    hosttest::HostFrame frame(false);
    path = VTShortCutManager::shortcutsFilePath();
    hosttest::makeFile(QFileInfo(path).dir(), QFileInfo(path).fileName(),
                       shortcutsFile(key("Ctrl+Shift+Down", "Alt+N") +
                                     key("Ctrl+Shift+Up", "Alt+P") + key("Ctrl+Shift+R", "")));
    ASSERT_TRUE(frame.app()->Start());
    const auto records = frame.app()->shortcutManager()->shortcuts();
    // Asserted rather than expected, since the lines below follow the shortcut pointer of each
    // record.
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.value(QKeySequence("Ctrl+Shift+Down")).shortcut->key(),
              QKeySequence("Alt+N"));
    EXPECT_EQ(records.value(QKeySequence("Ctrl+Shift+Up")).shortcut->key(), QKeySequence("Alt+P"));
    EXPECT_TRUE(records.value(QKeySequence("Ctrl+Shift+R")).shortcut->key().isEmpty());
    for (const ShortcutRecord& record : records) {
      EXPECT_EQ(record.shortcut->parent(), frame.window());
    }
    // Replaces the loaded Alt+P, so the file must end up with F4: quitting writes the current
    // keys, not those that were read.
    records.value(QKeySequence("Ctrl+Shift+Up")).shortcut->setKey(QKeySequence("F4"));
    // With the loaded file gone, whatever is read after the block can only have been written while
    // quitting.
    QFile::remove(path);
  }  // Shutdown
  const QByteArray written = readAll(path);
  // The line break and the eight spaces are part of the comparison, so this also pins the
  // indentation of the written file.
  EXPECT_TRUE(written.contains("<Default>Ctrl+Shift+Down</Default>\n        <User>Alt+N</User>"))
      << written.toStdString();
  EXPECT_TRUE(written.contains("<Default>Ctrl+Shift+Up</Default>\n        <User>F4</User>"));
  EXPECT_TRUE(written.contains("desc=\"Reset Current Layout\""));
}

}  // namespace
