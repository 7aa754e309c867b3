// The processed BVH export over the library's test double: the file's exact layout, the T-pose
// frames of each mode, "Frames:" as the file holds them, the frame time of the recording's
// frequency, and the output settings given back after the finish and after a cancel.
#include <QFileInfo>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/custom_bvh_exporter.h"
#include "export/hp_bvh_manager.h"
#include "fixtures/double_rig.h"
#include "fixtures/message_log.h"

namespace {

namespace ts = tlcore::solver;

using exporttest::DoubleRig;
using exporttest::MessageLog;
using exporttest::ProgressLog;
using testsupport::readFileText;

// The actor's skeleton as the library hands it to the player: Head has three ancestors.
const char kSkeleton[] =
    "HIERARCHY\n"
    "ROOT Hips\n"
    "{\n"
    "    OFFSET 0.000 90.500 0.000\n"
    "    CHANNELS 6 Xposition Yposition Zposition Yrotation Xrotation Zrotation\n"
    "    JOINT Spine\n"
    "    {\n"
    "        OFFSET 0.000 10.000 0.000\n"
    "        CHANNELS 3 Yrotation Xrotation Zrotation\n"
    "        JOINT Neck\n"
    "        {\n"
    "            OFFSET 0.000 5.000 0.000\n"
    "            CHANNELS 3 Yrotation Xrotation Zrotation\n"
    "            JOINT Head\n"
    "            {\n"
    "                OFFSET 0.000 8.000 0.250\n"
    "                CHANNELS 3 Yrotation Xrotation Zrotation\n"
    "                End Site\n"
    "                {\n"
    "                    OFFSET 0.000 12.000 0.000\n"
    "                }\n"
    "            }\n"
    "        }\n"
    "    }\n"
    "    JOINT LeftUpLeg\n"
    "    {\n"
    "        OFFSET 9.000 -1.500 0.000\n"
    "        CHANNELS 3 Yrotation Xrotation Zrotation\n"
    "        End Site\n"
    "        {\n"
    "            OFFSET 0.000 -40.000 0.000\n"
    "        }\n"
    "    }\n"
    "}\n"
    "MOTION\n\n";

// What the writer makes of kSkeleton: one tab per level instead of four spaces, numbers without
// trailing zeros (90.500 becomes 90.5), a blank after the last channel name and one newline after
// MOTION. These lines end in a bare "\n", while the frame lines below end in "\r\n", so the two
// must not be unified here.
const char kHeader[] =
    "HIERARCHY\n"
    "ROOT Hips\n"
    "{\n"
    "\tOFFSET 0 90.5 0\n"
    "\tCHANNELS 6 Xposition Yposition Zposition Yrotation Xrotation Zrotation \n"
    "\tJOINT Spine\n"
    "\t{\n"
    "\t\tOFFSET 0 10 0\n"
    "\t\tCHANNELS 3 Yrotation Xrotation Zrotation \n"
    "\t\tJOINT Neck\n"
    "\t\t{\n"
    "\t\t\tOFFSET 0 5 0\n"
    "\t\t\tCHANNELS 3 Yrotation Xrotation Zrotation \n"
    "\t\t\tJOINT Head\n"
    "\t\t\t{\n"
    "\t\t\t\tOFFSET 0 8 0.25\n"
    "\t\t\t\tCHANNELS 3 Yrotation Xrotation Zrotation \n"
    "\t\t\t\tEnd Site\n"
    "\t\t\t\t{\n"
    "\t\t\t\t\tOFFSET 0 12 0\n"
    "\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t}\n"
    "\tJOINT LeftUpLeg\n"
    "\t{\n"
    "\t\tOFFSET 9 -1.5 0\n"
    "\t\tCHANNELS 3 Yrotation Xrotation Zrotation \n"
    "\t\tEnd Site\n"
    "\t\t{\n"
    "\t\t\tOFFSET 0 -40 0\n"
    "\t\t}\n"
    "\t}\n"
    "}\n"
    "MOTION\n";

// Eighteen values: six channels for Hips and three for each of the four other joints. Hips has
// position channels, so its OFFSET 0 90.5 0 appears there; every rotation is zero.
const char kTPoseLine[] = "0 90.5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \r\n";

// Eighteen values of frame f that tell it apart.
std::vector<float> valuesOf(int f) {
  // Frame 10 gives 1000.5 to 1017.5. Frames lie 100 apart with 18 columns each, so no two frames
  // share a value, and the numbers used here fit the six digits of "%g" without rounding.
  std::vector<float> values;
  for (int c = 0; c < 18; ++c) values.push_back(static_cast<float>(100 * f + c) + 0.5f);
  return values;
}

// Builds the expected text on its own, without the exporter: each value as "%g" plus a blank, the
// last one included, then "\r\n".
std::string lineOf(const std::vector<float>& values) {
  std::string line;
  for (float value : values) {
    char text[32];
    std::snprintf(text, sizeof text, "%g ", static_cast<double>(value));
    line += text;
  }
  return line + "\r\n";
}

// Runs whole exports against the library double. The tests reach the end of a range through
// Player().Report() and read the file only after that or after Cancel().
class ProcessedBvhTest : public ::testing::Test {
 protected:
  // Only avatars 0 and 1 receive a skeleton. An actor added later has none, which the last test
  // depends on.
  ProcessedBvhTest() {
    for (int avatar = 0; avatar < 2; ++avatar) rig.layer.factor->SetHeaderText(kSkeleton, avatar);
  }

  // Exports frames first to last of actor 0 (and of actor 1 when asked): the frame of the seek,
  // then each played frame with its progress, every frame broadcast for both avatars.
  void Export(int first, int last, bool both = false) {
    // The report of the last frame ends the export, so the files can be read once this returns. A
    // failed ASSERT leaves only this helper, not the calling test, which then goes on to its own
    // checks.
    ts::BaseExporter::Targets targets{{rig.actors[0], Target(0)}};
    if (both) targets[rig.actors[1]] = Target(1);
    ASSERT_TRUE(exporter.Export(targets, &progress, static_cast<std::uint32_t>(first),
                                static_cast<std::uint32_t>(last)));
    Broadcast(first);
    for (int f = first + 1; f <= last; ++f) {
      Broadcast(f);
      rig.Player().Report(f);
    }
  }
  void Broadcast(int f) {
    // Avatar 1 gets the values of frame f + 50, so a line that lands in the wrong actor's file
    // differs from the expected one.
    rig.FireBvhFrame(0, valuesOf(f));
    rig.FireBvhFrame(1, valuesOf(f + 50));
  }
  std::string Target(int actor) { return rig.folder.File(actor == 0 ? "a.bvh" : "b.bvh"); }

  // Declared before the exporter, which is built from pointers into it and is destroyed first
  // because members go in reverse order.
  DoubleRig rig;
  CustomBvhExporter exporter{&rig.layer.core,     &rig.layer.controller,  &rig.layer.player,
                             &rig.layer.settings, &rig.layer.actorSolver, &rig.pipe};
  ProgressLog progress;
};

TEST_F(ProcessedBvhTest, EachTPoseModeAddsItsFramesWhereItSays) {
  // The mode works as two bits: 1 adds a T-pose line before the motion, 2 adds one after it, 3
  // does both. Frames 10 to 13 are four, so the counts are 4, 5, 5 and 6.
  const struct {
    std::uint32_t mode;
    int frames;
    bool head;
    bool tail;
  } cases[] = {{0, 4, false, false}, {1, 5, true, false}, {2, 5, false, true}, {3, 6, true, true}};
  // One exporter writes the same path four times, so each pass also shows that the former content
  // is replaced and the former mode does not linger.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    exporter.SetTPoseMode(c.mode);
    Export(10, 13);
    std::string expected =
        std::string(kHeader) + "Frames: " + std::to_string(c.frames) + "\nFrame Time: 0.0104167\n";
    if (c.head) expected += kTPoseLine;
    for (int f = 10; f <= 13; ++f) expected += lineOf(valuesOf(f));
    if (c.tail) expected += kTPoseLine;
    EXPECT_EQ(readFileText(Target(0)), expected);
  }
}

// With displacement every joint's positions take its offset in the T-pose frame.
TEST_F(ProcessedBvhTest, WithDisplacementTheTPoseHoldsEveryOffset) {
  std::string skeleton = kSkeleton;
  // The search can resume at the same position because the replaced text begins with "CHANNELS 6"
  // and no longer matches. The three rotation names stay behind the inserted positions.
  for (std::size_t at = skeleton.find("CHANNELS 3"); at != std::string::npos;
       at = skeleton.find("CHANNELS 3", at)) {
    skeleton.replace(at, 10, "CHANNELS 6 Xposition Yposition Zposition");
  }
  rig.layer.factor->SetHeaderText(skeleton.c_str(), 0);
  exporter.SetTPoseMode(1);
  Export(0, 1);
  const std::string text = readFileText(Target(0));
  // Five joints of six channels give thirty values, each joint's offset followed by three zeros:
  // Head, for one, yields "0 8 0.25 0 0 0". The search text includes the frame time line, which
  // pins the T-pose to the first frame.
  EXPECT_NE(text.find("\nFrame Time: 0.0104167\n0 90.5 0 0 0 0 0 10 0 0 0 0 0 5 0 0 0 0 0 8 0.25 "
                      "0 0 0 9 -1.5 0 0 0 0 \r\n"),
            std::string::npos);
}

TEST_F(ProcessedBvhTest, NumbersAreWrittenAsPrintfsG) {
  // Values around the points where "%g" changes form: 1234567 needs an exponent and is cut to six
  // digits, 0.0001 is still plain while 1e-05 is not, and negative zero keeps its sign.
  const std::vector<float> values = {1234567.0f, 0.0001f, 1e-05f, -0.0f, 3.0f, 2.5e7f};
  // A frame straight into a writer: "%g" and a blank each.
  HPBVHManager manager(&rig.pipe, &rig.layer.actorSolver, 0);
  manager.Prepare({{rig.actors[0], rig.folder.File("g.bvh")}}, 1);
  // Six values for a skeleton of eighteen channels: the written line follows the frame's own
  // count.
  const std::vector<std::uint8_t> frame = DoubleRig::BvhFrame(0, values);
  manager.OnBvhFrame(reinterpret_cast<const _tagBVH_PIPE_DATA_FRAME*>(frame.data()),
                     static_cast<int>(frame.size()));
  manager.Finish();
  const std::string written = readFileText(rig.folder.File("g.bvh"));
  // 23 is the length of "\nFrame Time: 0.0104167\n", so the comparison starts at the first motion
  // value.
  EXPECT_EQ(written.substr(written.find("\nFrame Time:") + 23),
            "1.23457e+06 0.0001 1e-05 -0 3 2.5e+07 \r\n");
}

// Frames of other actors, and frames in the older header layout, reach the right files.
TEST_F(ProcessedBvhTest, EachActorsFramesGoToItsFileInEitherHeaderLayout) {
  ASSERT_TRUE(
      exporter.Export({{rig.actors[0], Target(0)}, {rig.actors[1], Target(1)}}, &progress, 0, 1));
  // The third argument selects the older header layout. Each target gets one frame in each layout,
  // in opposite order, so neither the actor nor the layout can be carried over from the frame
  // before.
  rig.FireBvhFrame(1, valuesOf(7), true);
  rig.FireBvhFrame(0, valuesOf(3));
  rig.FireBvhFrame(5, valuesOf(9));  // no target's
  rig.FireBvhFrame(0, valuesOf(4), true);
  rig.FireBvhFrame(1, valuesOf(8));
  // Ends the range 0 to 1 and with it the export; the files are complete only from here on.
  rig.Player().Report(1);
  const std::string header = std::string(kHeader) + "Frames: 2\nFrame Time: 0.0104167\n";
  EXPECT_EQ(readFileText(Target(0)), header + lineOf(valuesOf(3)) + lineOf(valuesOf(4)));
  EXPECT_EQ(readFileText(Target(1)), header + lineOf(valuesOf(7)) + lineOf(valuesOf(8)));
}

// "Frames:" states the frames the file holds: fewer after a cancel, more when frames came twice,
// so that readers take the file.
TEST_F(ProcessedBvhTest, FramesStatesWhatTheFileHolds) {
  exporter.SetTPoseMode(2);
  ASSERT_TRUE(exporter.Export({{rig.actors[0], Target(0)}}, &progress, 0, 9));
  // Two of the ten requested frames arrive. The cancelled file still gets its closing T-pose,
  // hence 2 + 1 = 3.
  Broadcast(0);
  Broadcast(1);
  rig.Player().Report(1);
  exporter.Cancel();
  EXPECT_EQ(readFileText(Target(0)), std::string(kHeader) + "Frames: 3\nFrame Time: 0.0104167\n" +
                                         lineOf(valuesOf(0)) + lineOf(valuesOf(1)) + kTPoseLine);

  exporter.SetTPoseMode(0);
  // The range 0 to 8 asks for nine frames but eleven arrive before the finish. The count then has
  // two digits where the requested one has a single digit, so the header must also be right when
  // the number's width changes.
  ASSERT_TRUE(exporter.Export({{rig.actors[0], Target(0)}}, &progress, 0, 8));
  std::string lines;
  for (int f = 0; f < 11; ++f) {
    Broadcast(f);
    lines += lineOf(valuesOf(f));
  }
  rig.Player().Report(8);
  EXPECT_EQ(readFileText(Target(0)),
            std::string(kHeader) + "Frames: 11\nFrame Time: 0.0104167\n" + lines);
}

TEST_F(ProcessedBvhTest, TheFrameTimeComesFromTheFrequencyWithSevenDecimals) {
  // The time is 1 / hertz, rounded to seven decimals: 1 / 120 = 0.00833333 becomes 0.0083333. Zero
  // hertz must not lead to a division; it gives a time of zero and one message.
  const struct {
    int hertz;
    const char* line;
  } cases[] = {{96, "Frame Time: 0.0104167\n"},
               {120, "Frame Time: 0.0083333\n"},
               {60, "Frame Time: 0.0166667\n"},
               {0, "Frame Time: 0.0000000\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hertz);
    // Made anew for each case, so a count covers that export alone.
    MessageLog log;
    ckdouble::SetAnswer("CkGetDataAcquisitionFrequency", c.hertz);
    Export(0, 1);
    EXPECT_NE(readFileText(Target(0)).find(c.line), std::string::npos);
    EXPECT_EQ(log.Count("no frequency"), c.hertz == 0 ? 1 : 0);
  }
}

// The delegate hears p / 1.1 until the files are finished, then 1.0 once.
TEST_F(ProcessedBvhTest, ProgressStaysBelowOneUntilTheFilesAreFinished) {
  Export(0, 99);
  const std::vector<double> reported = progress.Progress();
  ASSERT_EQ(reported.size(), 99u);  // the seek's frame reports nothing
  // Index 97 is the report of frame 98, the 99th of 100 frames, so p is 0.99. The divisor is 1.1
  // as a float widened to double; a double 1.1 would lie outside the tolerance of
  // EXPECT_DOUBLE_EQ.
  EXPECT_DOUBLE_EQ(reported[97], 0.99 / 1.100000023841858);
  EXPECT_NEAR(reported[97], 0.9, 0.001);
  EXPECT_EQ(reported.back(), 1.0);
  EXPECT_EQ(progress.Finals(), 1);
}

TEST_F(ProcessedBvhTest, TheOutputSettingsComeBackAfterTheFinishAndAfterACancel) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "finished");
    // Every setting differs from what the exporter uses, so both the switch at the start and the
    // return at the end are visible. They are set again in each pass, so the second does not lean
    // on the first one's restore.
    rig.layer.settings.SetBvhDataFormat(true, 4);
    rig.layer.settings.SetBvhDataWithReference(true);
    exporter.SetBvhFormat(false, 2);
    ASSERT_TRUE(exporter.Export({{rig.actors[0], Target(0)}}, &progress, 0, 3));
    EXPECT_FALSE(rig.layer.settings.IsWithDisplacement());
    EXPECT_EQ(rig.layer.settings.GetRotationOrder(), 2);
    EXPECT_FALSE(rig.layer.settings.IsWithReference());
    EXPECT_EQ(exporter.GetRotationOrder(), 2u);
    // The progress log is shared by both passes, so the final call is counted relative to this
    // number.
    const int finals = progress.Finals();
    if (cancel) {
      rig.Player().Report(1);
      exporter.Cancel();
    } else {
      // No frame is broadcast here: the finish follows the player's progress, not the arrival of
      // data.
      for (int f = 1; f <= 3; ++f) rig.Player().Report(f);
    }
    EXPECT_FALSE(exporter.IsExporting());
    EXPECT_TRUE(rig.layer.settings.IsWithDisplacement());
    EXPECT_EQ(rig.layer.settings.GetRotationOrder(), 4);
    EXPECT_TRUE(rig.layer.settings.IsWithReference());
    EXPECT_EQ(progress.Finals(), finals + 1);
  }
}

// An export that is refused never touches the settings.
TEST_F(ProcessedBvhTest, ARefusedExportLeavesTheSettingsAlone) {
  rig.layer.settings.SetBvhDataFormat(true, 4);
  exporter.SetBvhFormat(false, 2);
  // The first frame lies after the last, so the export is refused before any file is made or any
  // setting switched.
  EXPECT_FALSE(exporter.Export({{rig.actors[0], Target(0)}}, &progress, 5, 1));
  EXPECT_TRUE(rig.layer.settings.IsWithDisplacement());
  EXPECT_EQ(rig.layer.settings.GetRotationOrder(), 4);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Target(0))));
}

// A frame whose header claims more values than its bytes hold gives the values it holds.
TEST_F(ProcessedBvhTest, AFrameGivesNoMoreValuesThanItsBytesHold) {
  HPBVHManager manager(&rig.pipe, &rig.layer.actorSolver, 0);
  manager.Prepare({{rig.actors[0], Target(0)}}, 1);
  std::vector<std::uint8_t> frame = DoubleRig::BvhFrame(0, valuesOf(0));
  // Byte 6 of the frame holds the 16-bit count of values. It now says 40, while the size passed
  // below is 8 bytes short, two floats fewer than the 18 present. The buffer still holds all 18,
  // so a writer that ignored the size would give itself away with extra values.
  const std::uint16_t claimed = 40;
  std::memcpy(frame.data() + 6, &claimed, sizeof claimed);
  manager.OnBvhFrame(reinterpret_cast<const _tagBVH_PIPE_DATA_FRAME*>(frame.data()),
                     static_cast<int>(frame.size()) - 8);
  manager.Finish();
  std::vector<float> held = valuesOf(0);
  // 18 values less the two cut off.
  held.resize(16);
  const std::string text = readFileText(Target(0));
  // 10 is the length of "0.0104167\n", which brings the comparison to the first motion value.
  EXPECT_EQ(text.substr(text.find("0.0104167\n") + 10), lineOf(held));
}

TEST_F(ProcessedBvhTest, AnActorWithoutSkeletonOrFileGetsNothingAndTheOthersTheirs) {
  MessageLog log;
  ts::Actor* bare = rig.layer.actors.AddActor(new ts::Actor, false);
  // Two of the three targets fail, for different reasons: a folder that does not exist, and an
  // actor without a skeleton. The export still starts, and each failure is logged once.
  ASSERT_TRUE(exporter.Export({{rig.actors[0], rig.folder.File("no/such/folder/a.bvh")},
                               {rig.actors[1], Target(1)},
                               {bare, Target(0)}},
                              &progress, 0, 1));
  Broadcast(0);
  Broadcast(1);
  rig.Player().Report(1);
  EXPECT_EQ(log.Count("cannot be made"), 1);
  EXPECT_EQ(log.Count("no skeleton"), 1);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Target(0))));
  // Actor 1 receives frames 50 and 51 because Broadcast shifts its values by 50.
  EXPECT_EQ(readFileText(Target(1)), std::string(kHeader) + "Frames: 2\nFrame Time: 0.0104167\n" +
                                         lineOf(valuesOf(50)) + lineOf(valuesOf(51)));
}

}  // namespace
