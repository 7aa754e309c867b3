/*
 * Compares the compiled-in tables and resources with values written out here by hand, so that a
 * changed entry shows up as a named mismatch. The joint tests tie the tables together by position:
 * the name at index i must be the name of the bone that the index array gives for i. The
 * accelerator test reads key codes back as text, and the resource tests register the resource
 * trees before they open or decode known paths.
 */
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QString>

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "CkLib.h"
#include "tlbase/default_accelerators.h"
#include "tlbase/joint_tables.h"
#include "tlbase/process_statics.h"

namespace {

using tlbase::kBvhJointCount;

TEST(JointTables, HierarchyOrderIsAPermutationOfStandardOrder) {
  // Multisets keep repeats, so the comparison below ignores order but would still fail if one list
  // held a name twice and lacked another.
  std::multiset<std::string> standard(tlbase::kBvhJointNamesStandardOrder.begin(),
                                      tlbase::kBvhJointNamesStandardOrder.end());
  std::multiset<std::string> hierarchy(tlbase::kBvhJointNamesHierarchyOrder.begin(),
                                       tlbase::kBvhJointNamesHierarchyOrder.end());
  EXPECT_EQ(standard.size(), 59u);
  EXPECT_EQ(std::set<std::string>(standard.begin(), standard.end()).size(), 59u)
      << "duplicate name";
  EXPECT_EQ(standard, hierarchy);
}

TEST(JointTables, EachNameNamesItsStandardBone) {
  const StandardBoneEntry* bones = CkGetStandardBoneTable();
  ASSERT_NE(bones, nullptr);
  for (int i = 0; i < kBvhJointCount; ++i) {
    // The bounds are asserted before the index is used, since a bad entry would otherwise read
    // outside the bone table.
    const int bone = tlbase::kBvhJointBoneIndices[i];
    ASSERT_GE(bone, 0);
    ASSERT_LT(bone, 167);
    EXPECT_STREQ(bones[bone].name, tlbase::kBvhJointNamesStandardOrder[i]) << "joint " << i;
  }
}

TEST(JointTables, GapsAreTheBonesTheJointSetLeavesOut) {
  // Body joints 0..20 without a gap, then each hand's 19 joints: its finger base and in-hand thumb
  // (2 bones) come before the thumb, and every finger's fourth segment is skipped.
  const auto& indices = tlbase::kBvhJointBoneIndices;
  for (int i = 0; i < 21; ++i) EXPECT_EQ(indices[i], i);
  const int handStarts[] = {23, 54};
  for (int hand = 0; hand < 2; ++hand) {
    // Joints 21 to 39 are the first hand and 40 to 58 the second. For hand 1 the first joint is 21
    // + 19 = 40, whose bone must be 54 + 2 = 56.
    const int first = 21 + hand * 19;
    EXPECT_EQ(indices[first], handStarts[hand] + 2) << "thumb 1 of hand " << hand;
    // Offsets from the first thumb bone, with 3, 8, 13 and 18 left out. Joint 24 is j = 3 of hand
    // 0, so it maps to bone 23 + 2 + 4 = 29, and bone 28 has no joint.
    const int expected[] = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15, 16, 17, 19, 20, 21, 22};
    for (int j = 0; j < 19; ++j) {
      EXPECT_EQ(indices[first + j], handStarts[hand] + 2 + expected[j])
          << "hand " << hand << " " << j;
    }
  }
  EXPECT_TRUE(std::is_sorted(indices.begin(), indices.end()));
}

TEST(DefaultAccelerators, MatchTheTable) {
  const char* expected[tlbase::kAcceleratorCount] = {
      "Ctrl+Up",   "Ctrl+Down", "Ctrl+Right", "Ctrl+Left", "Ctrl+Home", "Ctrl+End",
      "Ctrl+PgUp", "Q",         "W",          "E",         "R",         "T",
      "Shift+Q",   "Shift+W",   "Shift+E",    "Shift+R",   "Shift+T",   "Ctrl+1",
      "Ctrl+2",    "Ctrl+3",    "Ctrl+W",     "Ctrl+Z",    "Ctrl+R",    "Ctrl+F"};
  for (int id = 0; id < tlbase::kAcceleratorCount; ++id) {
    // Portable text does not depend on the platform or the interface language, so the strings can
    // be fixed here.
    EXPECT_EQ(QKeySequence(tlbase::defaultAcceleratorKeys[id]).toString(QKeySequence::PortableText),
              QString(expected[id]))
        << "accelerator " << id;
  }
  // Ctrl is 0x4000000 and Up is 0x1000013 in Qt's key codes, which add up to this value for
  // Ctrl+Up.
  EXPECT_EQ(tlbase::defaultAcceleratorKeys[0], 0x5000013);  // the raw code a stored file carries
  EXPECT_EQ(tlbase::defaultAcceleratorKeys[23], 0x4000046);
}

// One known path of each compiled-in tree resolves. A program names the trees once, which links
// their registration; it runs while the program loads.
TEST(CompiledResources, EachTreeResolves) {
  tlbase::registerCompiledResources();
  const char* paths[] = {
      ":/propertybrowser/images/collapsed.png",
      ":/resource/modeltemplate/Legacy.png",
      "://resource/modeltemplate/Legacy.png",
      ":/warning_mark.png",
      ":/record_indicator.ico",
      ":/qss/resources/qss/dark.qss",
      ":/qss/resources/qss/light.qss",
      ":/layout/resources/layout/full_layout",
      ":/layout/resources/layout/editing_layout",
      ":/layout/resources/layout/capture_layout",
      ":/layout/resources/layout/play_layout",
      ":/sound/resources/sound/go.wav",
      ":/icon/AppInfo/KinodePro.ico",
  };
  for (const char* path : paths) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    EXPECT_GT(file.size(), 0) << path;
  }
}

// The pictures the main window and the scene tool bar name decode as images of their size.
TEST(CompiledResources, ScenePicturesDecode) {
  tlbase::registerCompiledResources();
  const struct {
    const char* path;
    QSize size;
  } pictures[] = {
      {":/toolbar/resources/toolbar/SceneView/background.png", QSize(32, 32)},
      {":/toolbar/resources/toolbar/SceneView/camera_track.png", QSize(32, 32)},
      {":/toolbar/resources/toolbar/SceneView/mass.png", QSize(32, 32)},
      {":/toolbar/resources/toolbar/SceneView/shandow.png", QSize(32, 32)},
      {":/toolbar/resources/toolbar/SceneView/start_marker.png", QSize(32, 32)},
      {":/pic/resources/pic/modeHint.png", QSize(960, 540)},
      {":/pic/resources/pic/modeHint_zh_cn.jpg", QSize(960, 540)},
  };
  for (const auto& picture : pictures) {
    // A missing or undecodable picture gives a null image of size 0 x 0, so the size check alone
    // covers loading, decoding and dimensions.
    const QImage image(picture.path);
    EXPECT_EQ(image.size(), picture.size) << picture.path;
  }
}

}  // namespace
