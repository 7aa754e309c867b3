// The recording property dialog over the CkLib test double: the library's header records of two
// recordings and of a file it cannot read, chosen by path, in a temporary folder.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "browser_rig.h"
#include "modelview/bone_node.h"
#include "modelview/sensor_list_view.h"
#include "review/vt_raw_file_info_dlg.h"

namespace browsertest {
namespace {

// A header record as the library gives it, with its actor records.
struct Header {
  // The memset calls start every field at zero, so each recording sets only what its test needs.
  // info.avatars points into the vector's own buffer: returning a Header by move or elision keeps
  // that pointer good, while a copy would still point at the source's records.
  Header(int actors) : avatars(static_cast<std::size_t>(actors)) {
    std::memset(&info, 0, sizeof info);
    std::memset(avatars.data(), 0, avatars.size() * sizeof(RawAvatarInfo));
    info.avatarCount = actors;
    info.avatars = avatars.data();
  }
  ::RawFileInfo info;
  std::vector<RawAvatarInfo> avatars;
};

Header recordingA() {
  Header h(2);
  // The fields run from small to large after the first, which never shows: 4 seconds, 7 minutes, 9
  // hours, day 5, month 3, 2016 come out as "2016-3-5 9:7:4", without padding.
  h.info.recordTime = RawRecordTime{0, 4, 7, 9, 5, 3, 2016};
  h.info.versionMajor = 2;
  h.info.versionMinor = 10;
  h.info.versionBuild = 0;
  h.info.versionRevision = 7;
  h.info.frequency = 96;
  h.info.frameCount = 960;
  h.info.duration = 10;
  // A blank name rather than an empty one; the actor list is expected to show "Avatar00" in its
  // place.
  std::strcpy(h.avatars[0].name, " ");
  h.avatars[0].combinationMode = 4;
  h.avatars[0].bodyDirection = CkVec3{0.5f, 0, -1};
  // Treats the body dimensions as twelve floats in a row. Entry i holds 0.25 + 0.01 * i metres, so
  // the labels must read 25 for the first and 36 for the last (i = 11), which catches swapped
  // sizes.
  float* sizes = reinterpret_cast<float*>(&h.avatars[0].bodyDimensions);
  for (int i = 0; i < 12; ++i) sizes[i] = 0.25f + 0.01f * i;
  h.avatars[0].sensorIds[0] = 1;   // Hips: marker 1
  // The expected marker follows the slot, index 15 + 1 = 16, and not the stored value 2.
  h.avatars[0].sensorIds[15] = 2;  // Head: marker 16
  std::strcpy(h.avatars[1].name, "Walker");
  h.avatars[1].combinationMode = 7;
  return h;
}

Header recordingB() {
  Header h(1);
  h.info.recordTime = RawRecordTime{0, 0, 30, 14, 24, 12, 2026};
  h.info.frequency = 60;
  std::strcpy(h.avatars[0].name, "Solo");
  h.avatars[0].combinationMode = 2;
  return h;
}

class PropertyDialog : public BrowserRig {
 protected:
  PropertyDialog() {
    // The double answers by the path asked for; "bad.raw" is no recording.
    ckdouble::SetHook("CkGetRawFileInfo", [this] {
      // The hook gets no arguments, so it takes the path from the newest recorded call; this needs
      // the double to record a call before it runs the hook.
      const QString path =
          QString::fromStdString(ckdouble::CallsTo("CkGetRawFileInfo").back().text);
      // Stays null for "bad.raw", which is how the double reports a file that cannot be read.
      const ::RawFileInfo* info = nullptr;
      if (path.endsWith("/A.raw")) info = &a.info;
      if (path.endsWith("/b.raw")) info = &b.info;
      ckdouble::SetRawFileInfo(info);
    });
  }
  QStringList texts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  QList<int> shownMarkers(VTRawFileInfoDlg& dialog) {
    QList<int> ids;
    for (BoneNode* node : dialog.actorView()->sensorView()->boneNodes()) {
      if (node->isVisible()) ids << node->property("id").toInt();
    }
    return ids;
  }

  Header a = recordingA();
  Header b = recordingB();
};

TEST_F(PropertyDialog, ShowsTheFirstRecordingAtOnce) {
  makeFiles({"b.raw", "A.raw", "bad.raw", "notes.txt"});
  VTRawFileInfoDlg dialog;
  dialog.showForDirectory(dir.absolutePath());
  EXPECT_EQ(dialog.folderField()->text(), dir.absolutePath());
  // The files were made in another order, so this checks the sorting too. "bad.raw" is listed
  // although its header cannot be read, and "notes.txt" is left out.
  EXPECT_EQ(texts(dialog.fileList()), (QStringList{"A.raw", "b.raw", "bad.raw"}));
  EXPECT_EQ(dialog.fileList()->currentRow(), 0);
  EXPECT_EQ(
      texts(dialog.detailList()),
      (QStringList{"Create Time: 2016-3-5 9:7:4", "Calculation Engine: 2.10.0.7", "Frequency: 96Hz",
                   "Total Frames: 960", "Total Time: 10s", "Character Count: 2"}));
  EXPECT_EQ(texts(dialog.actorList()), (QStringList{"Avatar00", "Walker"}));
  const QStringList labels = dialog.labelTexts();
  // One label for the mode, one for the direction and twelve for the body sizes.
  ASSERT_EQ(labels.size(), 14);
  EXPECT_EQ(labels[0], "SensorCombinationModes:ArmOnly");
  EXPECT_EQ(labels[1], "FrontDirection :x=0.5 y=0 z=-1\n-------------------------------");
  EXPECT_EQ(labels[2], "Head(cm):---------------25");
  EXPECT_EQ(labels[3], "Neck(cm):---------------26");
  EXPECT_EQ(labels[13], "FootLength(cm):---------36");
  EXPECT_EQ(shownMarkers(dialog), (QList<int>{1, 16}));
  EXPECT_EQ(dialog.actorView()->sensorView()->boneNodes().size(), 32);

  // The second actor: mode 7 has no text; no sensor shows.
  dialog.actorList()->setCurrentRow(1);
  // setCurrentRow() does not emit itemClicked, so the signal is sent by hand to complete the
  // click.
  emit dialog.actorList()->itemClicked(dialog.actorList()->item(1));
  EXPECT_EQ(dialog.labelTexts()[0], "SensorCombinationModes:");
  EXPECT_TRUE(shownMarkers(dialog).isEmpty());

  // The file the library cannot read.
  dialog.fileList()->setCurrentRow(2);
  emit dialog.fileList()->itemClicked(dialog.fileList()->item(2));
  EXPECT_EQ(texts(dialog.detailList()), QStringList{"This Is An Invalid File!"});

  dialog.fileList()->setCurrentRow(1);
  emit dialog.fileList()->itemClicked(dialog.fileList()->item(1));
  // A readable file chosen after the invalid one must replace the error line with full details.
  EXPECT_EQ(texts(dialog.detailList())[0], "Create Time: 2026-12-24 14:30:0");
  EXPECT_EQ(texts(dialog.actorList()), QStringList{"Solo"});
  EXPECT_EQ(dialog.labelTexts()[0], "SensorCombinationModes:FullBody");
}

TEST_F(PropertyDialog, AFolderWithoutRecordingsSaysSo) {
  makeFiles({"notes.txt"});
  VTRawFileInfoDlg dialog;
  dialog.showForDirectory(dir.absolutePath());
  EXPECT_EQ(frame->boxTexts(), QStringList{"No File!"});
  EXPECT_EQ(dialog.fileList()->count(), 0);

  // "No File!" is already among the boxes, so only a rise in the count would show that the missing
  // folder was reported.
  const std::size_t boxes = frame->boxes().size();
  dialog.fileList()->setFilePath(dir.filePath("missing"));
  EXPECT_EQ(frame->boxes().size(), boxes);
}

TEST_F(PropertyDialog, TheBrowserOpensItForTheWorkDirectory) {
  makeFiles({"A.raw"});
  QStringList shown;
  frame->drive([&shown, this](QDialog& d) {
    // The cast to a reference throws if some other dialog opens, so a wrong dialog cannot pass
    // unnoticed.
    auto& dialog = dynamic_cast<VTRawFileInfoDlg&>(d);
    shown = texts(dialog.fileList());
    return int(QDialog::Accepted);
  });
  widget()->onOpenRawFilePropertyDlg();
  EXPECT_EQ(shown, QStringList{"A.raw"});
}

}  // namespace
}  // namespace browsertest
