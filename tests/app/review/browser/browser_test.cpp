// The working-directory browser on a temporary work directory: listing, clicks, renames and
// deletes of recording sets, its guard of the open recording, the selection of new recordings,
// the confirmation with its count-down and the file manager's calls.
#include <QCheckBox>
#include <QPushButton>
#include <QTimerEvent>

#include <functional>

#include "browser_rig.h"
#include "host/main_window.h"
#include "review/delete_tip_dialog.h"
#include "tlbase/vt_settings.h"

namespace browsertest {
namespace {

// Plays the count-down of an open confirmation to its end.
int countDownToZero(QDialog& dialog) {
  // The cast is to a reference, so a dialog of another type throws std::bad_cast here and fails
  // the test.
  auto& tip = dynamic_cast<DeleteTipDialog&>(dialog);
  // exec() blocks, so the ticks are queued first and run inside the dialog's own event loop.
  QMetaObject::invokeMethod(
      &tip,
      [&tip] {
        // The timer id is read again before each tick, and the loop ends once the dialog has
        // stopped its timer and reports 0. The ticks are sent directly, so no real time passes.
        while (tip.countdownTimerId() != 0) {
          QTimerEvent tick(tip.countdownTimerId());
          QCoreApplication::sendEvent(&tip, &tick);
        }
      },
      Qt::QueuedConnection);
  return tip.exec();
}

// The dialog is not executed: the box is checked and the returned code stands for the user's
// answer.
int confirmWithDontShowAgain(QDialog& dialog) {
  auto& tip = dynamic_cast<DeleteTipDialog&>(dialog);
  tip.dontShowAgainBox()->setChecked(true);
  return QDialog::Accepted;
}

int cancelWithDontShowAgain(QDialog& dialog) {
  auto& tip = dynamic_cast<DeleteTipDialog&>(dialog);
  tip.dontShowAgainBox()->setChecked(true);
  return QDialog::Rejected;
}

// A missing key reads as 1, so a result of 1 means "still asking", whether the key was never
// written or was written as 1.
unsigned askKey() {
  return VTSettings::application()->uintValue(WorkDirWidget::kAskBeforeDeleteKey, 1);
}

// One row of the table: files are created and listed, act works on the browser, and the other
// lists hold what must be left.
struct Case {
  const char* what;
  QStringList files;
  std::function<void(BrowserRig&)> act;
  // Written as "base/type" in tree order, so the order of the rows is checked too.
  QStringList rows;
  // Sorted by name and limited to plain files; a folder in the work directory does not show up
  // here.
  QStringList filesAfter;
  // Texts in the order shown. A "%1" stands for a path in the temporary directory, which EdgeCases
  // fills in before the run.
  QStringList boxes;
};

class Browser : public BrowserRig {
 protected:
  // All cases share one frame and one directory, so everything an earlier case may have changed is
  // put back first: files, filter and the stored answer about asking.
  void run(const Case& c) {
    SCOPED_TRACE(c.what);
    for (const QString& name : files()) dir.remove(name);
    widget()->fcdFilterAction()->setChecked(false);
    // setChecked emits nothing when the action is already unchecked, so the filter is also
    // switched off by a direct call.
    widget()->onCheckFcd(false);
    VTSettings::application()->remove(WorkDirWidget::kAskBeforeDeleteKey);
    makeFiles(c.files);
    // The frame's record of boxes grows over the whole test; only entries from this index on
    // belong to the case.
    const std::size_t boxesBefore = frame->boxes().size();
    c.act(*this);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(files(), c.filesAfter);
    QStringList boxes;
    // Message boxes only: the confirmation dialogs are recorded without a text.
    for (std::size_t i = boxesBefore; i < frame->boxes().size(); ++i) {
      if (!frame->boxes()[i].text.isEmpty()) boxes << frame->boxes()[i].text;
    }
    EXPECT_EQ(boxes, c.boxes);
  }
  QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(Browser, EdgeCases) {
  // Listings only where a case makes them: the folder watcher's reports come whenever the system
  // sends them.
  widget()->onWorkDirectoryChanged(QString());
  const QStringList set1{"take1.avi", "take1.fcd", "take1.raw", "take1.xml"};
  const Case cases[] = {
      {"raw files always, frame-state files on request",
       {"a.raw", "a.fcd", "b.RAW"},
       [](BrowserRig& r) { EXPECT_FALSE(r.widget()->rawFilterAction()->isEnabled()); },
       {"a/raw", "b/raw"},
       {"a.fcd", "a.raw", "b.RAW"},
       {}},
      {"the fcd entry lists frame-state files",
       {"a.raw", "a.fcd", "b.RAW"},
       [](BrowserRig& r) { r.widget()->fcdFilterAction()->setChecked(true); },
       {"a/fcd", "a/raw", "b/raw"},
       {"a.fcd", "a.raw", "b.RAW"},
       {}},
      {"a rename moves the whole set, trimmed, and selects it",
       set1,
       [](BrowserRig& r) {
         // renameTo also delivers the queued commit and relisting, so the new row can be looked up
         // straight afterwards.
         r.renameTo("take1/raw", " take2 ");
         EXPECT_EQ(r.current(), "take2/raw");
       },
       {"take2/raw"},
       {"take2.avi", "take2.fcd", "take2.raw", "take2.xml"},
       {}},
      {"renaming the frame-state row moves the set too",
       {"take1.raw", "take1.fcd"},
       [](BrowserRig& r) {
         // The filter comes first: without it there is no "take1/fcd" row to select and no editor
         // would open.
         r.widget()->fcdFilterAction()->setChecked(true);
         r.renameTo("take1/fcd", "take3");
       },
       {"take3/fcd", "take3/raw"},
       {"take3.fcd", "take3.raw"},
       {}},
      {"a taken sibling name refuses the rename, nothing moves",
       {"take1.raw", "take1.xml", "take2.xml"},
       [](BrowserRig& r) {
         // Only the companion take2.xml is in the way, not a take2.raw; that one clash must stop
         // the whole set from moving.
         r.renameTo("take1/raw", "take2");
         EXPECT_EQ(r.row("take1/raw")->text(0), "take1");
       },
       {"take1/raw"},
       {"take1.raw", "take1.xml", "take2.xml"},
       {QString("%1 already exists.")}},
      {"a change of case only changes no file",
       {"take1.raw"},
       [](BrowserRig& r) { r.renameTo("take1/raw", "Take1"); },
       {"Take1/raw"},
       {"take1.raw"},
       {}},
      {"blanks only",
       {"take1.raw"},
       [](BrowserRig& r) { r.renameTo("take1/raw", "   "); },
       {"take1/raw"},
       {"take1.raw"},
       {"File name is not allowed to NULL"}},
      {"a question mark",
       {"take1.raw"},
       [](BrowserRig& r) { r.renameTo("take1/raw", "ta?ke"); },
       {"take1/raw"},
       {"take1.raw"},
       {"Invalid File Name"}},
      {"deleting a recording removes its set",
       {"a.raw", "a.fcd", "a.xml", "a.avi", "b.raw"},
       [](BrowserRig& r) {
         // With no driver set, the frame accepts the confirmation by itself.
         r.setCurrent("a/raw");
         r.widget()->onDelete();
       },
       {"b/raw"},
       {"b.raw"},
       {}},
      {"a recording that cannot be removed keeps its companions",
       {"a.fcd", "a.xml", "b.raw"},
       [](BrowserRig& r) {
         hosttest::makeFile(r.dir, "a.raw");
         // Lists a.raw while it is still a file; the row then outlives the swap below and can be
         // deleted.
         r.widget()->onUpdateList();
         r.setCurrent("a/raw");
         // A folder in the file's place: the removal fails.
         r.dir.remove("a.raw");
         r.dir.mkpath("a.raw/inside");
         r.widget()->onDelete();
         EXPECT_TRUE(QFileInfo(r.dir.filePath("a.raw")).isDir());
         // rmpath removes "inside" and then the emptied a.raw. The clean-up in run() removes files
         // only, so a folder left here would block the a.raw of later cases.
         r.dir.rmpath("a.raw/inside");
       },
       {"a/raw", "b/raw"},
       {"a.fcd", "a.xml", "b.raw"},
       {QString("%1 cannot be removed.")}},
      {"deleting a frame-state row removes only that file",
       {"a.raw", "a.fcd"},
       [](BrowserRig& r) {
         r.widget()->fcdFilterAction()->setChecked(true);
         r.setCurrent("a/fcd");
         r.widget()->onDelete();
       },
       {"a/raw"},
       {"a.raw"},
       {}},
      {"a count-down that reaches 0 deletes nothing",
       {"a.raw"},
       [](BrowserRig& r) {
         r.frame->drive(countDownToZero);
         r.setCurrent("a/raw");
         r.widget()->onDelete();
         EXPECT_EQ(askKey(), 1u);
       },
       {"a/raw"},
       {"a.raw"},
       {}},
      {"Cancel with the box checked asks again next time",
       {"a.raw"},
       [](BrowserRig& r) {
         r.frame->drive(cancelWithDontShowAgain);
         r.setCurrent("a/raw");
         r.widget()->onDelete();
         // The checked box counts only together with Confirm.
         EXPECT_EQ(askKey(), 1u);
       },
       {"a/raw"},
       {"a.raw"},
       {}},
      {"Confirm with the box checked stops asking",
       {"a.raw", "b.raw"},
       [](BrowserRig& r) {
         // Counts over both drivers: the first deletion raises it to 1, and a question at the
         // second would make it 2.
         int asked = 0;
         r.frame->drive([&asked](QDialog& d) {
           ++asked;
           return confirmWithDontShowAgain(d);
         });
         r.setCurrent("a/raw");
         r.widget()->onDelete();
         EXPECT_EQ(askKey(), 0u);
         // No driver is queued: a question now would be accepted unseen, and counted here.
         r.frame->drive([&asked](QDialog&) {
           ++asked;
           return int(QDialog::Rejected);
         });
         r.setCurrent("b/raw");
         r.widget()->onDelete();
         EXPECT_EQ(asked, 1);
       },
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    // The table is const, so the paths are filled into a copy.
    Case expected = c;
    for (QString& box : expected.boxes) {
      if (box == "%1 already exists.") box = box.arg(path("take2.xml"));
      if (box == "%1 cannot be removed.") box = box.arg(path("a.raw"));
    }
    run(expected);
  }
}

// The slots are called directly, and onIntervalClicked stands for the timer running out, so the
// test does not depend on the real double-click interval.
TEST_F(Browser, ASlowSecondClickEditsAndADoubleClickOpens) {
  makeFiles({"take1.raw"});
  QTreeWidgetItem* take1 = row("take1/raw");
  tree()->setCurrentItem(take1);

  // Two clicks within the interval: the editor opens.
  widget()->on_treeWidget_itemClicked(take1, 0);
  EXPECT_TRUE(widget()->isClickTimerRunning());
  widget()->on_treeWidget_itemClicked(take1, 0);
  EXPECT_TRUE(editing());
  QTest::keyClick(qobject_cast<QLineEdit*>(tree()->indexWidget(tree()->currentIndex())),
                  Qt::Key_Escape);
  settle();
  EXPECT_EQ(files(), QStringList{"take1.raw"});

  // The interval ends between them: no editor.
  widget()->onUpdateList();
  // Relisting rebuilds the rows, so the earlier item pointer must not be used again.
  take1 = row("take1/raw");
  tree()->setCurrentItem(take1);
  widget()->on_treeWidget_itemClicked(take1, 0);
  widget()->onIntervalClicked();
  widget()->on_treeWidget_itemClicked(take1, 0);
  EXPECT_FALSE(editing());
  // Ends the interval the last click started; otherwise the next click would count as its second
  // and open the editor.
  widget()->onIntervalClicked();

  // A double click (press, double click, release) opens the recording and edits nothing.
  widget()->on_treeWidget_itemClicked(take1, 0);
  widget()->on_treeWidget_itemDoubleClicked(take1, 0);
  // The release arrives as a second click within the interval, which on its own would start an
  // edit.
  widget()->on_treeWidget_itemClicked(take1, 0);
  EXPECT_FALSE(editing());
  EXPECT_EQ(frame->backend().openPath, dir.filePath("take1.raw"));
  EXPECT_EQ(widget()->openName(), "take1");
}

TEST_F(Browser, TheOpenRecordingOffersNoRenameOrDelete) {
  makeFiles({"a.raw", "b.raw"});
  const QStringList all{"Open", "Rename", "Delete", "Open containing folder..."};
  setCurrent("a/raw");
  EXPECT_EQ(menuEntries(), all);

  // Opened by another road than the browser: the play controller's file counts too.
  ASSERT_TRUE(controller.Open(dir.filePath("a.raw").toStdString(), true));
  setCurrent("a/raw");
  EXPECT_EQ(menuEntries(), (QStringList{"Open", "Open containing folder..."}));
  // Called past the menu: the slots themselves must refuse the open recording, not just leave out
  // the entries.
  widget()->onDelete();
  widget()->onRename();
  EXPECT_FALSE(editing());
  QTreeWidgetItem* a = row("a/raw");
  widget()->on_treeWidget_itemClicked(a, 0);
  widget()->on_treeWidget_itemClicked(a, 0);
  EXPECT_FALSE(editing());
  EXPECT_EQ(files(), (QStringList{"a.raw", "b.raw"}));
  setCurrent("b/raw");
  EXPECT_EQ(menuEntries(), all);

  // The guard follows the controller's state, so closing the file brings the entries back.
  controller.Close(ts::PlayController::kCloseForNextFile);
  setCurrent("a/raw");
  EXPECT_EQ(menuEntries(), all);
}

TEST_F(Browser, NewRecordingsAreSelected) {
  makeFiles({"a.raw", "c.raw"});
  hosttest::makeFile(dir, "b.raw");
  // The report is made by hand instead of waiting for the watcher. Of a, b and c only b was not
  // listed before, so it is selected.
  widget()->onDirFileChanged(dir.absolutePath());
  EXPECT_EQ(current(), "b/raw");

  // The name differs from c.raw in case only and must still find its row.
  widget()->onEndRecord(dir.filePath("C.RAW"));
  EXPECT_EQ(current(), "c/raw");
  EXPECT_EQ(widget()->watchedDirectories(), QStringList{dir.absolutePath()});
}

TEST_F(Browser, TheFileManagerShowsTheRecordingAndTheFolder) {
  makeFiles({"a.raw", "a.fcd"});
  widget()->onCheckFcd(true);
  setCurrent("a/fcd");
  widget()->onOpenContainingFolder();
  widget()->onOpenFolder();
  ASSERT_EQ(launched.calls.size(), 2u);
  // The frame-state row is current, yet the recording a.raw is the file shown.
  EXPECT_EQ(launched.calls[0], "show " + dir.filePath("a.raw").toStdString());
  EXPECT_EQ(launched.calls[1], "open file://" + dir.absolutePath().toStdString());
  EXPECT_EQ(QUrl::fromLocalFile("/tmp/x").toString(), "file:///tmp/x");
}

TEST_F(Browser, OpeningDisablesTheWindowUntilTheFileIsOpen) {
  // Starts as true, so the test also fails if the probe is never called.
  bool enabledWhileOpening = true;
  struct Probe : ts::PlayController::IDelegate {
    std::function<void()> onOpened;
    void OnRawFileOpened(const std::string&, int, ts::PlayController*) override { onOpened(); }
  } probe;
  probe.onOpened = [&] {
    enabledWhileOpening = widget()->isEnabled() || frame->window()->isEnabled();
  };
  controller.AddDelegate(&probe);
  makeFiles({"a.raw"});
  ASSERT_TRUE(controller.Open(dir.filePath("a.raw").toStdString(), true));
  // The probe is a local object and the rig closes the controller later, so it must be taken off
  // before it goes out of scope.
  controller.RemoveDelegate(&probe);
  EXPECT_FALSE(enabledWhileOpening);
  EXPECT_TRUE(widget()->isEnabled());
}

}  // namespace
}  // namespace browsertest
