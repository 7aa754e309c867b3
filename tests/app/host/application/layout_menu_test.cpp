/*
 * Drives the layout menu, its dialogs and its shortcuts through the main window and checks the
 * ids, menu entries and stored state they leave behind. A dialog is answered by a callback given
 * to frame.drive before the call that opens it, so that order must be kept in addLayout,
 * deleteLayouts and the tests. The helpers find widgets by object name or exact text and depend on
 * both staying as they are. Expected ids start from the four built-in layouts, 0 to 3, so the
 * first layout a test adds gets id 4.
 */
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

#include <gtest/gtest.h>

#include "host/main_window.h"
#include "host/tellur_application.h"
#include "host/vt_layout_manager.h"
#include "host/vt_shortcut_manager.h"
#include "host_frame.h"
#include "tlbase/vt_settings.h"

namespace {

using hosttest::HostFrame;

// A miss is recorded with ADD_FAILURE because the ASSERT macros return void and cannot be used in
// a function that returns a value.
QPushButton* button(QDialog& dialog, const QString& text) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
    if (b->text() == text) return b;
  }
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

// The checked action of this group carries its layout id in data(), which the tests compare with
// the manager's current id.
QActionGroup* layoutGroup(HostFrame& frame) {
  return frame.window()->findChild<QActionGroup*>("LayoutActionGroup");
}

// The layout entries as the menu shows them, "*" marking the checked one.
QStringList layoutEntries(HostFrame& frame) {
  QStringList entries;
  for (QAction* action : frame.window()->findChild<QMenu*>("LayoutMenu")->actions()) {
    // The layouts stand before the first separator; the entries after it act on layouts and must
    // not be counted as such.
    if (action->isSeparator()) break;
    // The text keeps its "&", so the current layout 0 reads "*F&ull Function".
    if (action->isVisible()) entries << (action->isChecked() ? "*" : "") + action->text();
  }
  return entries;
}

QList<int> layoutIds(HostFrame& frame) {
  QList<int> ids;
  for (const QVariant& id : frame.window()->layoutManager()->layoutIds()) ids << id.toInt();
  return ids;
}

// Compares the raw action text, so callers must write the mnemonic too, as in "&Reset". Returns
// null when nothing matches.
QAction* menuEntry(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Adds a layout through the New Layout dialog, as a user would.
void addLayout(HostFrame& frame, const QString& name) {
  // The callback returns the dialog's own result after the click, so a refused save is not passed
  // off as an accepted one.
  frame.drive([name](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText(name);
    button(dialog, "Save")->click();
    return dialog.result();
  });
  frame.window()->OnNewLayout();
}

// Deletes the layouts listed under these texts through one Delete Layout dialog; returns what the
// dialog listed first.
QStringList deleteLayouts(HostFrame& frame, const QStringList& listed) {
  QStringList shown;
  // Capturing shown by reference works because the callback runs inside OnDeleteLayout, before
  // this function returns.
  frame.drive([&shown, listed](QDialog& dialog) {
    auto* combo = dialog.findChild<QComboBox*>();
    for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    for (const QString& text : listed) {
      // A deletion can shift the items that remain, so the index is looked up anew for each text.
      const int index = combo->findText(text);
      EXPECT_GE(index, 0) << text.toStdString();
      combo->setCurrentIndex(index);
      button(dialog, "Delete")->click();
    }
    button(dialog, "OK")->click();
    return dialog.result();
  });
  frame.window()->OnDeleteLayout();
  return shown;
}

// Emits activated() directly instead of sending key events, so the result does not depend on which
// window has the focus. A failed ASSERT here leaves only this helper; the calling test goes on.
void triggerShortcut(HostFrame& frame, const QKeySequence& key) {
  const auto shortcuts = frame.app()->shortcutManager()->shortcuts();
  ASSERT_TRUE(shortcuts.contains(key)) << key.toString().toStdString();
  emit shortcuts[key].shortcut->activated();
}

const QKeySequence kNext(Qt::CTRL | Qt::SHIFT | Qt::Key_Down);
const QKeySequence kPrevious(Qt::CTRL | Qt::SHIFT | Qt::Key_Up);

TEST(LayoutMenu, TheLayoutShortcutsAreRegistered) {
  HostFrame frame;
  const auto shortcuts = frame.app()->shortcutManager()->shortcuts();
  const struct {
    QKeySequence key;
    const char* description;
  } expected[] = {{kNext, "Next layout"},
                  {kPrevious, "Previous layout"},
                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), "Reset Current Layout"}};
  for (const auto& e : expected) {
    ASSERT_TRUE(shortcuts.contains(e.key)) << e.description;
    EXPECT_EQ(shortcuts[e.key].description(), e.description);
    // A QShortcut listens in the context of its parent widget, so the parent shows that the keys
    // work in the main window.
    EXPECT_EQ(shortcuts[e.key].shortcut->parent(), frame.window());
  }
}

TEST(LayoutMenu, NextAndPreviousWrapAroundTheLayoutList) {
  HostFrame frame;
  VTLayoutManager* layouts = frame.window()->layoutManager();
  // The new layouts get ids 4 and 5. Deleting Editing (1) and Four (4) leaves 0, 2, 3 and 5, so
  // stepping by adding one to the id would land on a layout that is gone.
  addLayout(frame, "Four");
  addLayout(frame, "Five");
  deleteLayouts(frame, {"Editing", "Four"});
  ASSERT_EQ(layoutIds(frame), (QList<int>{0, 2, 3, 5})) << "ids no longer consecutive";
  ASSERT_EQ(layouts->currentLayoutId(), 5);

  // Starting at 5, the first Next wraps to 0, the fifth wraps from 5 to 0 again, and the first
  // Previous wraps from 0 back to 5.
  const struct {
    QKeySequence key;
    int current;
  } steps[] = {{kNext, 0},     {kNext, 2},     {kNext, 3},     {kNext, 5},    {kNext, 0},
               {kPrevious, 5}, {kPrevious, 3}, {kPrevious, 2}, {kPrevious, 0}};
  for (const auto& step : steps) {
    triggerShortcut(frame, step.key);
    EXPECT_EQ(layouts->currentLayoutId(), step.current);
    QAction* checked = layoutGroup(frame)->checkedAction();
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->data().toInt(), step.current) << "the menu follows";
  }

  // The manager takes an id that is not listed; it has no neighbours to step to, so the shortcut
  // must leave it alone.
  layouts->setCurrentLayoutId(17);  // not in the list
  triggerShortcut(frame, kNext);
  EXPECT_EQ(layouts->currentLayoutId(), 17) << "nothing happens";
}

TEST(LayoutMenu, SwitchingKeepsEachLayoutsOwnState) {
  HostFrame frame;
  MainWindow* window = frame.window();
  window->OnStatusBar(false);
  // Leaving a layout has to store the window's state under it before the next one is applied, or
  // the hidden bar of layout 0 would be lost.
  triggerShortcut(frame, kNext);
  EXPECT_FALSE(window->statusBar()->isHidden()) << "layout 1 shows its status bar";
  triggerShortcut(frame, kPrevious);
  EXPECT_TRUE(window->statusBar()->isHidden()) << "layout 0 was left without it";
}

TEST(LayoutMenu, NewLayoutRefusesABlankName) {
  HostFrame frame;
  frame.drive([&frame](QDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>();
    // An empty text and one of blanks and a tab are both refused, each with its own message box,
    // hence the count of two below.
    for (const char* blank : {"", "   \t"}) {
      name->setText(blank);
      button(dialog, "Save")->click();
      EXPECT_NE(dialog.result(), QDialog::Accepted) << "the dialog stays open";
    }
    EXPECT_EQ(frame.boxTexts().filter("Please input a name.").size(), 2);
    // Outer blanks are trimmed while the three inner ones stay, so the stored name is "Wide
    // stage".
    name->setText("  Wide   stage  ");
    button(dialog, "Save")->click();
    return dialog.result();
  });
  frame.window()->OnNewLayout();
  EXPECT_EQ(layoutIds(frame), (QList<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(frame.window()->layoutManager()->currentLayoutId(), 4);
  EXPECT_EQ(frame.window()->layoutManager()->layoutName(4), "Wide   stage");
  EXPECT_EQ(layoutEntries(frame), (QStringList{"F&ull Function", "&Editing", "&Capture",
                                               "&Replay and Demo", "*Wide   stage"}));
}

TEST(LayoutMenu, ANewLayoutStartsFromTheWindowAsItIs) {
  HostFrame frame;
  frame.window()->OnStatusBar(false);
  addLayout(frame, "Quiet");
  LayoutContent stored;
  // Reads the default copy, which must hold the window's state at the moment the layout was made.
  frame.window()->layoutManager()->loadDefault(4, stored);
  EXPECT_FALSE(stored.bShowStatusBar);
}

TEST(LayoutMenu, CancellingTheNewLayoutDialogAddsNothing) {
  HostFrame frame;
  frame.drive([](QDialog& dialog) {
    // A valid name is typed first, so that it is the rejection, not a blank field, that keeps the
    // layout out.
    dialog.findChild<QLineEdit*>()->setText("Never");
    return static_cast<int>(QDialog::Rejected);
  });
  frame.window()->OnNewLayout();
  EXPECT_EQ(layoutIds(frame), (QList<int>{0, 1, 2, 3}));
}

TEST(LayoutMenu, DeleteListsPlainNamesAndKeepsTheLastLayout) {
  HostFrame frame;
  // The dialog cuts the name at the bracket and keeps the blank before it, so this layout is
  // listed, and has to be looked up, as "Studio ".
  addLayout(frame, "Studio (old)");
  // All five layouts are asked to go. Replay and Demo comes last, so it is the one whose deletion
  // is refused.
  const QStringList listed =
      deleteLayouts(frame, {"Editing", "Studio ", "Full Function", "Capture", "Replay and Demo"});
  EXPECT_EQ(listed,
            (QStringList{"Full Function", "Editing", "Capture", "Replay and Demo", "Studio "}));
  EXPECT_EQ(frame.boxTexts().filter("At least one layout is needed.").size(), 1);
  EXPECT_EQ(layoutIds(frame), QList<int>{3});
  EXPECT_EQ(layoutEntries(frame), QStringList{"*&Replay and Demo"})
      << "deleting the current layout makes the first remaining one current";
  EXPECT_EQ(frame.window()->layoutManager()->currentLayoutId(), 3);
}

TEST(LayoutMenu, DeletingTheCurrentLayoutAppliesTheNextCurrent) {
  HostFrame frame;
  triggerShortcut(frame, kNext);
  frame.window()->OnStatusBar(false);
  triggerShortcut(frame, kPrevious);  // layout 1 kept without its status bar
  // The bar is visible under layout 0, so finding it hidden after the deletion proves that layout
  // 1's state was applied.
  ASSERT_FALSE(frame.window()->statusBar()->isHidden());
  deleteLayouts(frame, {"Full Function"});
  EXPECT_EQ(frame.window()->layoutManager()->currentLayoutId(), 1);
  EXPECT_EQ(layoutGroup(frame)->checkedAction()->data().toInt(), 1);
  EXPECT_TRUE(frame.window()->statusBar()->isHidden()) << "layout 1 applied";
}

TEST(LayoutMenu, ResetBringsBackTheBuiltInLayouts) {
  HostFrame frame;
  addLayout(frame, "Mine");
  deleteLayouts(frame, {"Editing"});
  VTSettings* store = frame.app()->settings();
  // The key of the added layout must exist first, or its absence after the reset would prove
  // nothing.
  ASSERT_TRUE(store->contains("TELLUR_PRO_UILayout/layoutContent/4/property/layoutName"));
  QMenu* help = frame.window()->findChild<QMenu*>("Help");
  QAction* reset = menuEntry(menuEntry(help, "&Reset")->menu(), "&Layout");
  ASSERT_NE(reset, nullptr);
  reset->trigger();
  EXPECT_FALSE(store->contains("TELLUR_PRO_UILayout/layoutContent/4/property/layoutName"));
  EXPECT_FALSE(store->contains("TELLUR_PRO_UILayout/EnableWelcomeShow")) << "the whole group";
  EXPECT_EQ(layoutIds(frame), (QList<int>{0, 1, 2, 3}));
  EXPECT_EQ(layoutEntries(frame),
            (QStringList{"*F&ull Function", "&Editing", "&Capture", "&Replay and Demo"}));
  // Layout 1 had been deleted, so reaching it also shows that the restored entry is wired to its
  // id.
  triggerShortcut(frame, kNext);
  EXPECT_EQ(layoutGroup(frame)->checkedAction()->data().toInt(), 1) << "the new entries work";
}

TEST(LayoutMenu, TheMenuEntriesReachTheirDialogs) {
  HostFrame frame;
  QMenu* layoutMenu = frame.window()->findChild<QMenu*>("LayoutMenu");
  QStringList opened;
  // One callback is lined up for each dialog opened below; both reject, so no layout is added or
  // deleted.
  for (int i = 0; i < 2; ++i) {
    frame.drive([&opened](QDialog& dialog) {
      opened << dialog.objectName();
      return static_cast<int>(QDialog::Rejected);
    });
  }
  menuEntry(layoutMenu, "&New Layout")->trigger();
  menuEntry(layoutMenu, "Dele&te Layout")->trigger();
  EXPECT_EQ(opened, (QStringList{"NewLayoutDialog", "DeleteLayoutDialog"}));
}

}  // namespace
