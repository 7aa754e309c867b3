// The record settings dialog: the proposed folder and unique name, the refusals that keep it open,
// the five folder records in the settings store, and the keys that accept it or do not close it.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "capture/vt_record_setting_dialog.h"
#include "host/tellur_application.h"
#include "host/vt_recent_recorder.h"
#include "host_frame.h"
#include "tlbase/vt_settings.h"

namespace {

using hosttest::HostFrame;

constexpr char kRecordsKey[] = "UserTrack/FileNameRecordset";

QString storedRecords() { return VTSettings::application()->value(kRecordsKey).toString(); }

// A work directory of the test's own, made current.
QDir workDirectory(HostFrame& frame, const QString& name = "takes") {
  QDir folder = frame.scratch();
  folder.mkpath(name);
  folder.cd(name);
  frame.app()->recentRecorder()->openWorkDirectory(folder.path(), QString());
  return folder;
}

TEST(RecordSettings, LooksAsSpecified) {
  HostFrame frame;
  VTRecordSettingDialog dialog;
  EXPECT_EQ(dialog.objectName(), "VTRecordSettingDialog");
  EXPECT_EQ(dialog.size(), QSize(512, 154));
  EXPECT_EQ(dialog.windowTitle(), "Record Settings");
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  for (const char* name : {"groupBox", "groupBox_2", "lineEdit_Folder", "lineEdit_Name",
                           "pushButton_Folder", "pushButton_OK", "pushButton_Cancel"}) {
    EXPECT_NE(dialog.findChild<QWidget*>(name), nullptr) << name;
  }
  auto* ok = dialog.findChild<QPushButton*>("pushButton_OK");
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(ok->minimumSize(), QSize(75, 23));
  EXPECT_EQ(dialog.findChild<QPushButton*>("pushButton_Folder")->text(), "...");
}

// The proposal: the stored name of the work directory, else "Scene", made unique with a counter
// from 1 after the base up to the first "_".
TEST(RecordSettings, ProposesAUniqueName) {
  struct Row {
    const char* name;
    QString stored;  // the settings text; %1 stands for the work directory
    QStringList existing;
    QString proposed;
  };
  const Row rows[] = {
      {"nothing stored", "", {}, "Scene"},
      {"Scene.raw exists", "", {"Scene.raw"}, "Scene_1"},
      {"Scene and Scene_1 exist", "", {"Scene.raw", "Scene_1.raw"}, "Scene_2"},
      {"the folder's last name", "<other/Run><%1/Walk>", {}, "Walk"},
      {"the base up to the first _", "<%1/Walk_7>", {"Walk_7.raw"}, "Walk_1"},
      {"another folder's name is not taken", "<%1x/Jump>", {}, "Scene"},
      {"an unclosed entry ends the list", "<%1/Kept><%1/Lost", {}, "Kept"},
      {"an entry after an unclosed one is lost", "<%1/Lost<x>", {}, "Lost<x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostFrame frame;
    const QDir folder = workDirectory(frame);
    for (const QString& file : row.existing) hosttest::makeFile(folder, file);
    VTSettings::application()->setValue(kRecordsKey, row.stored.arg(folder.path()));
    VTRecordSettingDialog dialog;
    EXPECT_EQ(dialog.folderEdit()->text(), folder.path());
    EXPECT_EQ(dialog.nameEdit()->text(), row.proposed);
  }
}

// Each refusal warns and keeps the dialog open with the input unchanged.
TEST(RecordSettings, RefusesBadInput) {
  struct Row {
    const char* name;
    QString folder;  // relative to the scratch folder; "file" names a plain file
    QString fileName;
    QString warning;
  };
  const Row rows[] = {
      {"blanks only", "takes", "   ", "Please input a valid file name."},
      {"a colon", "takes", "a:b", "Invalid file name"},
      {"a slash", "takes", "a/b", "Invalid file name"},
      {"a tab", "takes", "a\tb", "Invalid file name"},
      {"a folder under a file", "file/sub", "take", "Invalid file folder"},
      {"an existing take", "takes", "Scene", "Scene.raw already exists."},
      {"an existing take, blanks around", "takes", " Scene ", "Scene.raw already exists."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostFrame frame;
    const QDir takes = workDirectory(frame);
    hosttest::makeFile(takes, "Scene.raw");
    hosttest::makeFile(frame.scratch(), "file");
    VTRecordSettingDialog dialog;
    dialog.show();
    dialog.folderEdit()->setText(frame.scratch().filePath(row.folder));
    dialog.nameEdit()->setText(row.fileName);
    dialog.accept();
    EXPECT_EQ(frame.boxTexts(), QStringList{row.warning});
    EXPECT_EQ(frame.boxes().back().title, "Warning");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.nameEdit()->text(), row.fileName);
    EXPECT_EQ(storedRecords(), QString());
  }
}

TEST(RecordSettings, AcceptsANameWithoutItsBlanksAndMakesTheFolder) {
  HostFrame frame;
  workDirectory(frame);
  VTRecordSettingDialog dialog;
  const QString folder = frame.scratch().filePath("new/deeper");
  dialog.folderEdit()->setText(folder);
  dialog.nameEdit()->setText("  a b  ");
  dialog.accept();
  EXPECT_TRUE(frame.boxes().empty());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.folder(), folder);
  EXPECT_EQ(dialog.fileName(), "a b");
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_EQ(storedRecords(), "<" + folder + "/a b>");
}

// Five folders at most, oldest first; a known folder's record is replaced in place.
TEST(RecordSettings, KeepsTheLastFiveFolders) {
  HostFrame frame;
  workDirectory(frame);
  const auto acceptIn = [&frame](const QString& folder, const QString& name) {
    VTRecordSettingDialog dialog;
    dialog.folderEdit()->setText(frame.scratch().filePath(folder));
    dialog.nameEdit()->setText(name);
    dialog.accept();
    return dialog.result() == QDialog::Accepted;
  };
  for (int i = 1; i <= 6; ++i) ASSERT_TRUE(acceptIn(QString("f%1").arg(i), QString("t%1").arg(i)));
  const QString s = frame.scratch().path();
  QString expected;
  for (int i = 2; i <= 6; ++i) expected += QString("<%1/f%2/t%2>").arg(s).arg(i);
  EXPECT_EQ(storedRecords(), expected);

  ASSERT_TRUE(acceptIn("f3", "again"));
  expected.replace(QString("<%1/f3/t3>").arg(s), QString("<%1/f3/again>").arg(s));
  EXPECT_EQ(storedRecords(), expected) << "same folder: replaced where it stood";

  // Folders are told apart exactly: this system's paths are case-sensitive.
  ASSERT_TRUE(acceptIn("F3", "upper"));
  EXPECT_TRUE(storedRecords().endsWith(QString("<%1/F3/upper>").arg(s)));
  EXPECT_FALSE(storedRecords().contains(QString("/f2/t2>")));
}

// Escape is consumed; the remote's four keys accept with the proposed name.
TEST(RecordSettings, KeysOfTheRemote) {
  struct Row {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool accepts;
  };
  const Row rows[] = {
      {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
      {"B", Qt::Key_B, Qt::NoModifier, true},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, true},
      {"Ctrl+Shift+B", Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostFrame frame;
    const QDir takes = workDirectory(frame);
    VTRecordSettingDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The OK button has the focus, as after the construction.
    QTest::keyClick(QApplication::focusWidget(), row.key, row.modifiers);
    QApplication::processEvents();
    EXPECT_EQ(dialog.isVisible(), !row.accepts);
    EXPECT_EQ(dialog.result(), row.accepts ? QDialog::Accepted : 0);
    if (row.accepts) {
      EXPECT_EQ(dialog.fileName(), "Scene");
      EXPECT_EQ(storedRecords(), "<" + takes.path() + "/Scene>");
    }
  }
}

}  // namespace
