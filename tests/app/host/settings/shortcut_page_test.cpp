// The Shortcuts page over the application's shortcut manager: its rows, the conflict marks after
// every edit, "Set default", and what "OK" and "Cancel" do to the shortcuts and the user's file.
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include <vector>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/settingshortcut.h"
#include "host/tellur_application.h"
#include "host/vt_shortcut_manager.h"
#include "settings_fixture.h"
#include "widgets/qkeysequenceeditex.h"

namespace {

using hosttest::HostFrame;
using settingstest::control;

// Icons cannot be compared with each other, so both are drawn at the same size and compared as
// pictures.
QImage iconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

// Whether the row carries the conflict mark (else it must carry the plain one).
bool inConflict(QTreeWidgetItem* row) {
  // A row with neither mark fails the expectation below and then counts as free of conflict, so
  // the test goes on and reports it.
  const QImage shown = iconImage(row->icon(0));
  if (shown == iconImage(QIcon(settingshortcut::kErrorIcon))) return true;
  EXPECT_EQ(shown, iconImage(QIcon(settingshortcut::kRightIcon))) << "one of the two marks";
  return false;
}

class ShortcutPage : public testing::Test {
 protected:
  ShortcutPage() {
    // Beside the main window's three (Ctrl+Shift+R, Ctrl+Shift+Up, Ctrl+Shift+Down).
    manager()->addShortcut(
        frame_.window(), [] { return QString("Play forward"); }, QKeySequence("Ctrl+Up"));
    manager()->addShortcut(
        frame_.window(), [] { return QString("Record"); }, QKeySequence("Ctrl+R"));
  }

  VTShortCutManager* manager() { return frame_.app()->shortcutManager(); }
  // Finds the shortcut by its default key, which stays the same whatever key it has now. The key
  // has to be registered, because the callers use the pointer unchecked.
  QShortcut* shortcut(const char* defaultKey) {
    return manager()->shortcuts().value(QKeySequence(defaultKey)).shortcut;
  }
  static QTreeWidget* tree(settingshortcut& page) {
    return control<QTreeWidget>(page, "treeWidget");
  }
  // Rows follow the order of the default keys: 0 is Ctrl+R, 1 Ctrl+Up, 2 Ctrl+Shift+R, 3
  // Ctrl+Shift+Up and 4 Ctrl+Shift+Down. The tests rely on these numbers.
  static QTreeWidgetItem* row(settingshortcut& page, int index) {
    return tree(page)->topLevelItem(index);
  }
  static qkeysequenceeditex* editor(settingshortcut& page, int index) {
    // The key editor is a widget laid over column 1 of the row, not text of the item. The cast
    // gives null if some other widget is there.
    return qobject_cast<qkeysequenceeditex*>(tree(page)->itemWidget(row(page, index), 1));
  }
  static std::vector<bool> marks(settingshortcut& page) {
    std::vector<bool> conflicts;
    for (int i = 0; i < tree(page)->topLevelItemCount(); ++i)
      conflicts.push_back(inConflict(row(page, i)));
    return conflicts;
  }

  // The page's rows are the window's three and the two above; the capture form's stay out.
  hosttest::WithoutCaptureForm noForm_;
  // Declared after noForm_, so the frame is built while the capture form is already kept out; the
  // other order would add rows and shift the numbers.
  HostFrame frame_;
};

TEST_F(ShortcutPage, OneRowPerShortcutInTheOrderOfTheDefaultKeys) {
  // Changed before the page is built, to show that a row offers the current key while its place
  // still follows the default one.
  shortcut("Ctrl+R")->setKey(QKeySequence("Ctrl+Alt+R"));
  settingshortcut page;
  EXPECT_EQ(page.title(), "Shortcuts");
  EXPECT_EQ(tree(page)->headerItem()->text(0), "Function");
  EXPECT_EQ(tree(page)->headerItem()->text(1), "Key");
  EXPECT_EQ(tree(page)->columnWidth(0), 275);
  EXPECT_EQ(tree(page)->columnWidth(1), 188);
  QStringList rows;
  for (int i = 0; i < tree(page)->topLevelItemCount(); ++i) {
    rows << row(page, i)->text(0) + " " + editor(page, i)->keySequence().toString();
    // Each editor knows the row it belongs to.
    EXPECT_EQ(editor(page, i)->item(), row(page, i));
  }
  EXPECT_EQ(rows, (QStringList{"Record Ctrl+Alt+R", "Play forward Ctrl+Up",
                               "Reset Current Layout Ctrl+Shift+R", "Previous layout Ctrl+Shift+Up",
                               "Next layout Ctrl+Shift+Down"}));
  EXPECT_EQ(marks(page), std::vector<bool>(5, false));
}

TEST_F(ShortcutPage, TwoRowsWithOneKeyAreMarkedUntilOneChanges) {
  settingshortcut page;
  // Row 0 already has Ctrl+R, so both rows are marked right after the edit, without waiting for
  // "OK".
  editor(page, 4)->setKeySequence(QKeySequence("Ctrl+R"));
  EXPECT_EQ(marks(page), (std::vector<bool>{true, false, false, false, true}));
  editor(page, 2)->setKeySequence(QKeySequence("Ctrl+R"));
  EXPECT_EQ(marks(page), (std::vector<bool>{true, false, true, false, true})) << "three on one key";
  // Row 2 gets its own key back and row 0 moves to F5. Row 4 then holds Ctrl+R alone, and all the
  // marks have to go.
  editor(page, 2)->setKeySequence(QKeySequence("Ctrl+Shift+R"));
  editor(page, 0)->setKeySequence(QKeySequence("F5"));
  EXPECT_EQ(marks(page), std::vector<bool>(5, false));
  EXPECT_TRUE(page.apply());
  // Looked up by default key: the shortcut whose default is Ctrl+R now has F5, and Ctrl+R itself
  // belongs to the one whose default is Ctrl+Shift+Down.
  EXPECT_EQ(shortcut("Ctrl+R")->key(), QKeySequence("F5"));
  EXPECT_EQ(shortcut("Ctrl+Shift+Down")->key(), QKeySequence("Ctrl+R"));
  EXPECT_TRUE(settingstest::messages(frame_).isEmpty());
}

TEST_F(ShortcutPage, TwoClearedRowsConflictAndOkIsRefused) {
  settingshortcut page;
  editor(page, 1)->clear();
  EXPECT_EQ(marks(page), std::vector<bool>(5, false)) << "one key-less row is no conflict";
  // Two empty keys count as equal, so the second cleared row makes a conflict of both.
  editor(page, 3)->clear();
  EXPECT_EQ(marks(page), (std::vector<bool>{false, true, false, true, false}));
  // The refusal comes before anything is written: the shortcuts keep their keys and no file
  // appears.
  EXPECT_FALSE(page.apply());
  EXPECT_EQ(settingstest::messages(frame_), QStringList{"Shortcut conflict!"});
  EXPECT_EQ(settingstest::messageBoxes(frame_).back().title, "Error");
  EXPECT_EQ(shortcut("Ctrl+Up")->key(), QKeySequence("Ctrl+Up")) << "no shortcut changed";
  EXPECT_FALSE(QFile::exists(VTShortCutManager::shortcutsFilePath()));
}

TEST_F(ShortcutPage, AConflictPresentAtTheStartIsNotMarkedUntilAnEdit) {
  // Gives two shortcuts the same key behind the page's back, before it exists.
  shortcut("Ctrl+Up")->setKey(QKeySequence("Ctrl+R"));
  settingshortcut page;
  EXPECT_EQ(marks(page), std::vector<bool>(5, false));
  // Accepted although rows 0 and 1 share Ctrl+R, as no row is marked yet.
  EXPECT_TRUE(page.apply());
  // An edit of a row that has no part in the conflict is enough: the check covers all rows, so 0
  // and 1 are marked now and "OK" is refused.
  editor(page, 3)->setKeySequence(QKeySequence("F6"));
  EXPECT_EQ(marks(page), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_FALSE(page.apply());
}

TEST_F(ShortcutPage, SetDefaultThenOkWritesEveryDefaultKey) {
  shortcut("Ctrl+Up")->setKey(QKeySequence("F2"));
  shortcut("Ctrl+Shift+R")->setKey(QKeySequence());
  settingshortcut page;
  // "Set default" has three things to undo: the two keys changed on the shortcuts above and this
  // edit that has not been applied.
  editor(page, 0)->setKeySequence(QKeySequence("F3"));
  control<QPushButton>(page, "pushButton")->click();
  EXPECT_EQ(marks(page), std::vector<bool>(5, false));
  EXPECT_TRUE(page.apply());
  for (const ShortcutRecord& record : manager()->shortcuts()) {
    EXPECT_EQ(record.shortcut->key(), record.defaultKey) << record.description().toStdString();
  }
  const QByteArray written = hosttest::readAll(VTShortCutManager::shortcutsFilePath());
  // The blank after the name matches opening tags with attributes only, so closing tags are not
  // counted.
  EXPECT_EQ(written.count("<Key "), 5);
  for (const char* key :
       {"Ctrl+Up", "Ctrl+R", "Ctrl+Shift+R", "Ctrl+Shift+Up", "Ctrl+Shift+Down"}) {
    const QByteArray pair =
        QByteArray("<Default>") + key + "</Default>\n        <User>" + key + "</User>";
    EXPECT_TRUE(written.contains(pair)) << key << "\n" << written.toStdString();
  }
}

TEST_F(ShortcutPage, CancelLeavesTheShortcutsAndTheFile) {
  frame_.backend().address = {"192.0.2.10", 7009};
  frame_.backend().localAddresses = QStringList{"192.0.2.10"};
  // Written first, so that there is a file Cancel could damage; the assertion below keeps the
  // final comparison from passing with two empty contents.
  manager()->save();
  const QByteArray before = hosttest::readAll(VTShortCutManager::shortcutsFilePath());
  ASSERT_FALSE(before.isEmpty());
  settingstest::openSettings(frame_, [](VTSettingsDlg& dialog) {
    settingstest::selectSection(dialog, "Shortcuts");
    const auto editors = dialog.findChildren<qkeysequenceeditex*>();
    // Searched in the whole dialog, and asserted because the next lines index into the list.
    ASSERT_EQ(editors.size(), 5);
    editors[0]->setKeySequence(QKeySequence("F7"));
    editors[1]->clear();
    settingstest::clickCancel(dialog);
  });
  // Ctrl+R and Ctrl+Up are the defaults of the first two rows, the ones edited in the dialog.
  EXPECT_EQ(shortcut("Ctrl+R")->key(), QKeySequence("Ctrl+R"));
  EXPECT_EQ(shortcut("Ctrl+Up")->key(), QKeySequence("Ctrl+Up"));
  EXPECT_EQ(hosttest::readAll(VTShortCutManager::shortcutsFilePath()), before);
}

}  // namespace
