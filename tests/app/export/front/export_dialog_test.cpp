// The export dialog in the application frame on a real recording of two simulated suits: what it
// shows when it opens, the checks of its input as one table, an export from the menu to the end
// with the main window held, and the formats that have no writer.
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "export_frame.h"

namespace {

using exporttest::ExportFrame;
namespace ts = tlcore::solver;

class ExportDialog : public ExportFrame {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.opened);
    ASSERT_NE(module, nullptr);
    openDialog();
    ASSERT_TRUE(dialog()->isVisible());
    base = QFileInfo(QString::fromStdString(rig.recording)).completeBaseName();
  }
  QString base;
};

TEST_F(ExportDialog, OpensWithTheRecordingsRangeFolderNamesAndTheBvhFormat) {
  EXPECT_EQ(dialog()->objectName(), "VTExportDlg");
  EXPECT_EQ(dialog()->windowTitle(), "Export Settings");
  int start = -1;
  int end = -1;
  rig.rig.layer.controller.GetPlayRange(start, end);
  EXPECT_EQ(field("FrameFrom")->text(), QString::number(start));
  EXPECT_EQ(field("FrameTo")->text(), QString::number(end));
  EXPECT_EQ(QDir(field("FileDir")->text()), QFileInfo(QString::fromStdString(rig.recording)).dir());
  EXPECT_EQ(field("FileName")->text(), base);
  ASSERT_EQ(table()->rowCount(), 2);
  const QString name0 = QString::fromStdString(rig.Actor(0)->GetName());
  const QString name1 = QString::fromStdString(rig.Actor(1)->GetName());
  EXPECT_EQ(cell(0, 1), name0);
  EXPECT_EQ(cell(0, 2), base + name0);  // no separator when the dialog opens
  EXPECT_EQ(cell(1, 2), base + name1);
  EXPECT_EQ(table()->horizontalHeaderItem(1)->text(), "Character");
  EXPECT_EQ(table()->horizontalHeaderItem(2)->text(), "File Name");
  EXPECT_EQ(table()->columnWidth(0), 20);
  EXPECT_EQ(fileType()->currentText(), "Biovision BVH(*.bvh)");
  EXPECT_EQ(fileType()->count(), 11);

  // An edit of the base name rebuilds the names with a "_".
  QTest::keyClick(field("FileName"), Qt::Key_End);
  QTest::keyClicks(field("FileName"), "a");
  EXPECT_EQ(cell(0, 2), base + "a_" + name0);
  EXPECT_EQ(cell(1, 2), base + "a_" + name1);
  // A character no file name may hold is refused as it is typed.
  QTest::keyClicks(field("FileName"), "*?");
  EXPECT_EQ(field("FileName")->text(), base + "a");

  // Frame texts: empty shows 0, 07 shows 7, 007 stays.
  field("FrameFrom")->setText("");
  EXPECT_EQ(field("FrameFrom")->text(), "0");
  field("FrameFrom")->setText("07");
  EXPECT_EQ(field("FrameFrom")->text(), "7");
  field("FrameFrom")->setText("007");
  EXPECT_EQ(field("FrameFrom")->text(), "007");
}

// The file-name editor that the check opened in the table, if any.
QLineEdit* openEditor(QTableWidget* table) {
  for (QLineEdit* editor : table->viewport()->findChildren<QLineEdit*>()) {
    if (editor->isVisible()) return editor;
  }
  return nullptr;
}

// Each case sets the input, presses "Export" and expects a message; nothing is exported.
TEST_F(ExportDialog, ChecksTheInputBeforeExporting) {
  for (const char* name : {"x.bvh", "y_biped.bvh"}) {
    QFile existing(folder() + name);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  }
  struct Case {
    const char* what;
    const char* format;
    QString name0, name1;
    bool tick0, tick1;
    QString from, to;
    QString message;
    bool cellOpened;
  };
  const Case cases[] = {
      {"existing file", "Biovision BVH(*.bvh)", "x", "y", true, true, "0", "10",
       "x.bvh already exists.", false},
      {"biped name", "3ds max biped(*.bvh)", "y", "z", true, true, "0", "10",
       "y_biped.bvh already exists.", false},
      {"repeated name", "Biovision BVH(*.bvh)", "same", "same", true, true, "0", "10",
       "The actor's file name is repeated!", true},
      {"blanks only", "Biovision BVH(*.bvh)", "   ", "b", true, true, "0", "10",
       "The actor's file name is not allowed to be empty", true},
      {"empty name", "Biovision BVH(*.bvh)", "", "b", true, true, "0", "10",
       "The file name contains invalid characters!", true},
      {"bar under FBX", "FBX ascii (*.fbx)", "a|b", "b", true, true, "0", "10",
       "The file name contains invalid characters!", true},
      {"slash under FBX", "FBX ascii (*.fbx)", "a/b", "b", true, true, "0", "10",
       "The file name contains invalid characters or Chinese!", true},
      {"no actor", "Biovision BVH(*.bvh)", "a", "b", false, false, "0", "10",
       "No character selected.", false},
      {"end at the total", "Biovision BVH(*.bvh)", "a", "b", true, true, "0",
       QString::number(total()),
       QString("Frames you want to export is out of range, the max range is from 0 to %1.")
           .arg(total() - 1),
       false},
      {"start beyond, swapped", "Biovision BVH(*.bvh)", "a", "b", true, true,
       QString::number(total() + 5), "3",
       QString("Frames you want to export is out of range, the max range is from 0 to %1.")
           .arg(total() - 1),
       false},
      {"unavailable FBX 6.0", "FBX 6.0 binary (*.fbx)", "a", "b", true, true, "0", "10",
       "The file type FBX 6.0 binary (*.fbx) is not available.", false},
      {"unavailable encrypted", "FBX encrypted (*.fbx)", "a", "b", true, true, "0", "10",
       "The file type FBX encrypted (*.fbx) is not available.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fileType()->setCurrentText(c.format);
    ASSERT_EQ(fileType()->currentText(), c.format);
    setCell(0, c.name0);
    setCell(1, c.name1);
    tick(0, c.tick0);
    tick(1, c.tick1);
    field("FrameFrom")->setText(c.from);
    field("FrameTo")->setText(c.to);
    const std::size_t before = frame->boxes().size();
    pressExport();
    ASSERT_EQ(frame->boxes().size(), before + 1);
    EXPECT_EQ(frame->boxes().back().title, "Export Files");
    EXPECT_EQ(lastBox(), c.message);
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_FALSE(ConfigWidgetMgr::GetInstance()->IsExporting());
    QLineEdit* editor = openEditor(table());
    EXPECT_EQ(editor != nullptr, c.cellOpened);
    if (editor != nullptr) {
      emit editor->editingFinished();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // No file was written by any of them.
  QStringList written = QDir(folder()).entryList({"*.bvh", "*.fbx", "*.calc"}, QDir::Files);
  written.sort();
  EXPECT_EQ(written, (QStringList{"x.bvh", "y_biped.bvh"}));
}

}  // namespace
