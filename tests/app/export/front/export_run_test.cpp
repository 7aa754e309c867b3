// Exports from the dialog to their end: the main window is disabled and its close ignored while
// the export runs, then enabled with "Done."; the files read back; a failed file is named; a live
// actor is refused.
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include "export_frame.h"
#include "fixtures/process_events.h"
#include "support/assimp_motion.h"

namespace {

using exporttest::ExportFrame;
using testsupport::readAssimpMotion;
namespace ts = tlcore::solver;

class ExportRun : public ExportFrame {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.opened);
    openDialog();
    ASSERT_TRUE(dialog()->isVisible());
  }
  // Sets both names, the format and the range, presses "Export"; true when the export started.
  bool start(const char* format, const QString& name0, const QString& name1, int from, int to) {
    fileType()->setCurrentText(format);
    setCell(0, name0);
    setCell(1, name1);
    field("FrameFrom")->setText(QString::number(from));
    field("FrameTo")->setText(QString::number(to));
    pressExport();
    return !dialog()->isVisible();
  }
  bool waitForTheEnd() {
    return appsolvertest::ProcessEventsUntil([&] {
      return frame->window()->isEnabled() && !ConfigWidgetMgr::GetInstance()->IsExporting();
    });
  }
};

TEST_F(ExportRun, HoldsTheMainWindowUntilTheFinalProgressThenSaysDone) {
  std::vector<bool> enabledWhileRunning;
  std::vector<bool> closeAccepted;
  QObject::connect(ConfigWidgetMgr::GetInstance(), &ConfigWidgetMgr::SigToNoitifyProcess,
                   frame->window(), [&](double p) {
                     if (p >= 1.0 || !enabledWhileRunning.empty()) return;
                     enabledWhileRunning.push_back(frame->window()->isEnabled());
                     QCloseEvent close;
                     QCoreApplication::sendEvent(frame->window(), &close);
                     closeAccepted.push_back(close.isAccepted());
                   });
  ASSERT_TRUE(start("FBX binary (*.fbx)", "walk_a", "walk_b", 0, 40));
  EXPECT_FALSE(frame->window()->isEnabled());
  EXPECT_EQ(statusBar()->currentText(), "Exporting...");
  ASSERT_TRUE(waitForTheEnd());
  EXPECT_EQ(enabledWhileRunning, std::vector<bool>{false});
  EXPECT_EQ(closeAccepted, std::vector<bool>{false});
  EXPECT_TRUE(frame->window()->isVisible());
  EXPECT_EQ(statusBar()->currentText(), "Done.");
  for (const char* name : {"walk_a.fbx", "walk_b.fbx"}) {
    const testsupport::AssimpMotion motion = readAssimpMotion((folder() + name).toStdString());
    EXPECT_EQ(motion.error, "") << name;
    // The library's BVH export behind the FBX may run a few frames past the range's end.
    EXPECT_GE(motion.frames, 41u) << name;
    EXPECT_LE(motion.frames, 49u) << name;
  }
  // A second export, as BVH, over a swapped range.
  openDialog();
  ASSERT_TRUE(start("Biovision BVH(*.bvh)", "b_a", "b_b", 50, 10));
  ASSERT_TRUE(waitForTheEnd());
  EXPECT_EQ(statusBar()->currentText(), "Done.");
  EXPECT_GE(readAssimpMotion((folder() + "b_a.bvh").toStdString()).frames, 41u);
}

TEST_F(ExportRun, NamesTheFilesThatWereNotWritten) {
  // The second actor's target appears while the export runs: the user's file stays, and the end
  // names the file that the export did not write.
  const QString taken = folder() + "t_b.fbx";
  QObject::connect(ConfigWidgetMgr::GetInstance(), &ConfigWidgetMgr::SigToNoitifyProcess,
                   frame->window(), [&](double) {
                     QFile file(taken);
                     if (!file.exists() && file.open(QIODevice::WriteOnly)) file.write("mine");
                   });
  ASSERT_TRUE(start("FBX ascii (*.fbx)", "t_a", "t_b", 0, 30));
  ASSERT_TRUE(waitForTheEnd());
  EXPECT_EQ(readAssimpMotion((folder() + "t_a.fbx").toStdString()).error, "");
  QFile file(taken);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "mine");
  EXPECT_TRUE(statusBar()->currentText().endsWith("Export failed, not written: " +
                                                  QDir::toNativeSeparators(taken)))
      << statusBar()->currentText().toStdString();
  EXPECT_EQ(statusBar()->currentLevel(), 2);
  EXPECT_TRUE(frame->window()->isEnabled());
}

TEST_F(ExportRun, TheFormatsWithoutAWriterWriteNothingAndKeepTheDialogOpen) {
  for (const char* format : {"FBX 6.0 ascii (*.fbx)", "FBX 6.0 binary (*.fbx)",
                             "FBX 6.0 encrypted (*.fbx)", "FBX encrypted (*.fbx)"}) {
    SCOPED_TRACE(format);
    EXPECT_FALSE(start(format, "u_a", "u_b", 0, 10));
    EXPECT_EQ(lastBox(), QString("The file type %1 is not available.").arg(format));
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_TRUE(frame->window()->isEnabled());
  }
  EXPECT_EQ(QDir(folder()).entryList({"u_*"}, QDir::Files), QStringList());
}

class ExportRefused : public ExportFrame {};

TEST_F(ExportRefused, ALiveActorAsksForARawFile) {
  ASSERT_TRUE(rig.opened);
  rig.rig.layer.controller.Close(ts::PlayController::kCloseForNextFile);
  rig.rig.AddSuitActor();
  openDialog();
  EXPECT_FALSE(dialog()->isVisible());
  EXPECT_EQ(lastBox(), "Please select a RAW file for data export.");
}

}  // namespace
