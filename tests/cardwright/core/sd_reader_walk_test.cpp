// The SD-card reader walking cards written by the card maker.
#include <QSignalSpy>
#include <QStringList>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "card_folder.h"
#include "card_maker.h"
#include "cardwright/sd_reader.h"

namespace {

using cardmaker::RecordingOptions;

// Writes recordings into a temporary card folder, lets SDReader search it and collects what its
// signals tell in this struct. A recording is known by the last part of its folder's path, and its
// data is then asked from the reader by that name. The tests check both sides: the names announced
// during the walk, and the names and buffers the reader holds afterwards. Both can differ, as when
// two folders share a name.
struct Search {
  QStringList found;
  int noneFound = 0;
  QStringList tooLarge;
};

// Runs a search on the calling thread (the reader's slots are plain calls here).
Search search(SDReader& reader, const std::string& folder) {
  Search result;
  QObject::connect(&reader, &SDReader::sig_findedAvailFile,
                   [&](const QString& name) { result.found << name; });
  QObject::connect(&reader, &SDReader::sig_noAvailRawFile, [&] { ++result.noneFound; });
  QObject::connect(&reader, &SDReader::sig_notEnoughMemory,
                   [&](const QString& name) { result.tooLarge << name; });
  // A direct call, so the walk is over and its signals have been delivered when this returns.
  reader.onFindAvailDevice(QString::fromStdString(folder));
  // The lambdas refer to the local result, so they must be gone before it is. Otherwise a second
  // search on the same reader would write to a dead object.
  QObject::disconnect(&reader, nullptr, nullptr, nullptr);
  return result;
}

// Small enough to check sizes by hand: a capture of 8 frames and poses of 4 frames, each frame
// with 3 sensors.
RecordingOptions small() {
  RecordingOptions o;
  o.sensorIds = {1, 2, 3};
  o.poseFrames = 4;
  o.captureFrames = 8;
  return o;
}

TEST(SdWalk, FindsRecordingsParentFirstThenSubFoldersByName) {
  cardwrighttest::CardFolder card;
  const RecordingOptions o = small();
  for (const char* folder :
       {"Take2", "Take10", "Take2/b", "Take2/a", "Take2/a/deep", "empty/x/Take3"})
    ASSERT_TRUE(cardmaker::writeRecording(card / folder, o));
  SDReader reader;
  const Search s = search(reader, card.Path());
  // Names compare as text with case: "Take10" comes before "Take2" because '1' sorts before '2',
  // and "empty" comes last because capitals sort first. "deep" follows its parent "a" before the
  // walk goes on to "b". Folders without a recording are walked but not reported.
  EXPECT_EQ(s.found, (QStringList{"Take10", "Take2", "a", "deep", "b", "Take3"}));
  EXPECT_EQ(s.noneFound, 0);
  // 37 bytes for each sensor in each frame: 8 * 3 * 37 = 888 for the capture, and 4 * 3 * 37 = 444
  // for a pose.
  EXPECT_EQ(reader.captureData("deep").size(), 8 * 3 * 37);
  EXPECT_EQ(reader.aPose("Take3").size(), 4 * 3 * 37);
  EXPECT_EQ(reader.sensorIds("Take2"), QByteArray("\x01\x02\x03", 3));
}

TEST(SdWalk, FoldersThatAreNoRecordings) {
  RecordingOptions lower = small(), missing = small(), noBlock = small(), noMotion = small();
  // Each variant spoils one thing in an otherwise good recording, so a failure points to a single
  // rule.
  lower.lowerCaseFiles = {"T-POSE.bin"};
  missing.missingFiles = {"SteadyPose.bin"};
  noBlock.equipInfo = false;
  noMotion.motionFrames = false;
  const struct {
    const char* what;
    RecordingOptions options;
  } cases[] = {
      {"\"t-pose.bin\" does not count", lower},
      {"four files", missing},
      {"a capture file without the block", noBlock},
      {"a block without a motion frame", noMotion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cardwrighttest::CardFolder card;
    ASSERT_TRUE(cardmaker::writeRecording(card / "Broken", c.options));
    // A good recording inside the broken one shows that a rejected folder does not end the walk
    // below it.
    ASSERT_TRUE(cardmaker::writeRecording(card / "Broken/Inside", small()));
    SDReader reader;
    const Search s = search(reader, card.Path());
    EXPECT_EQ(s.found, QStringList{"Inside"}) << "the sub-folders are still walked";
    EXPECT_EQ(reader.recordingNames(), QStringList{"Inside"}) << "nothing of the broken one kept";
  }
}

TEST(SdWalk, NothingFoundIsToldOnce) {
  cardwrighttest::CardFolder card;
  std::filesystem::create_directories(card / "a/b/c");
  SDReader reader;
  // The same reader handles a tree without recordings and a path that does not exist. Each search
  // has its own count, so the signal must come once for each.
  for (const std::string& folder : {card.Path(), card / "does-not-exist"}) {
    const Search s = search(reader, folder);
    EXPECT_TRUE(s.found.isEmpty());
    EXPECT_EQ(s.noneFound, 1);
  }
}

TEST(SdWalk, ALinkLoopIsNotFollowed) {
  cardwrighttest::CardFolder card;
  ASSERT_TRUE(cardmaker::writeRecording(card / "Take1", small()));
  // Two traps: one link leads from the recording back to the card's root, the other gives a second
  // way into Take1. Following either would report Take1 again.
  std::filesystem::create_directory_symlink(card.Path(), card / "Take1/loop");
  std::filesystem::create_directory_symlink(card / "Take1", card / "linked");
  SDReader reader;
  EXPECT_EQ(search(reader, card.Path()).found, QStringList{"Take1"});
}

TEST(SdWalk, ASecondFolderOfTheSameNameReplacesTheFirstWhole) {
  cardwrighttest::CardFolder card;
  RecordingOptions first = small(), second = small();
  second.sensorIds = {4, 5};
  second.dataRate = 60;
  ASSERT_TRUE(cardmaker::writeRecording(card / "a/Take1", first));
  ASSERT_TRUE(cardmaker::writeRecording(card / "b/Take1", second));
  SDReader reader;
  // Both folders are announced as they are met, but the reader keeps one entry under the name. The
  // second has other sensors and another rate, so a mix of the two would show: merged ids would
  // number five instead of two.
  EXPECT_EQ(search(reader, card.Path()).found, (QStringList{"Take1", "Take1"}));
  EXPECT_EQ(reader.recordingNames(), QStringList{"Take1"});
  EXPECT_EQ(reader.sensorIds("Take1"), QByteArray("\x04\x05", 2)) << "sensors not doubled";
  EXPECT_EQ(reader.sensorRecords("Take1").size(), 2u);
  EXPECT_EQ(reader.dataRate("Take1"), 60);
}

TEST(SdWalk, ARenamedRecordingKeepsItsRateAndReplacesATakenName) {
  cardwrighttest::CardFolder card;
  RecordingOptions take1 = small(), take10 = small();
  take1.dataRate = 96;
  take10.dataRate = 60;
  take10.hubVersion = {1, 0, 0, 35};
  ASSERT_TRUE(cardmaker::writeRecording(card / "Take1", take1));
  ASSERT_TRUE(cardmaker::writeRecording(card / "Take10", take10));
  SDReader reader;
  search(reader, card.Path());
  EXPECT_EQ(reader.dataRate("Take1"), 96) << "Take10's path contains \"Take1\"";
  EXPECT_EQ(reader.dataRate("Take10"), 60);
  reader.onChangeFileName("Take1", "Walk");
  EXPECT_EQ(reader.dataRate("Walk"), 96);
  // The old name no longer leads to anything, and an unknown name gives the rate 0.
  EXPECT_EQ(reader.dataRate("Take1"), 0);
  // "Walk" is taken by the former Take1 at this point. The renamed recording replaces it with all
  // its values, so the rate goes from 96 to 60.
  reader.onChangeFileName("Take10", "Walk");
  EXPECT_EQ(reader.recordingNames(), QStringList{"Walk"});
  EXPECT_EQ(reader.dataRate("Walk"), 60);
  EXPECT_EQ(reader.hubVersion("Walk"), (std::array<std::uint16_t, 4>{1, 0, 0, 35}));
  // A rename from a name the reader does not hold must not create an entry.
  reader.onChangeFileName("nobody", "Other");
  EXPECT_EQ(reader.recordingNames(), QStringList{"Walk"});
}

TEST(SdWalk, ARecordingOverTheMemoryBudgetIsNotListedButNamed) {
  cardwrighttest::CardFolder card;
  RecordingOptions big = small();
  // 400 * 3 * 37 = 44400 bytes of capture alone, well over the budget of 20000 set below, against
  // 888 for Small.
  big.captureFrames = 400;
  ASSERT_TRUE(cardmaker::writeRecording(card / "Big", big));
  ASSERT_TRUE(cardmaker::writeRecording(card / "Small", small()));
  SDReader reader;
  // The budget is a function the reader calls. A fixed answer keeps the test independent of the
  // memory of the machine it runs on.
  reader.setMemoryBudget([] { return qint64(20000); });
  const Search s = search(reader, card.Path());
  EXPECT_EQ(s.found, QStringList{"Small"});
  EXPECT_EQ(s.tooLarge, QStringList{"Big"});
  EXPECT_EQ(reader.recordingNames(), QStringList{"Small"});
}

TEST(SdWalk, BuffersHandedOutOutliveTheFreeing) {
  cardwrighttest::CardFolder card;
  ASSERT_TRUE(cardmaker::writeRecording(card / "Take1", small()));
  SDReader reader;
  search(reader, card.Path());
  // QByteArray shares its data by reference count, so this copy keeps the bytes alive when the
  // reader lets go of its own.
  const QByteArray capture = reader.captureData("Take1");
  reader.onFreeData();
  EXPECT_TRUE(reader.recordingNames().isEmpty());
  EXPECT_TRUE(reader.captureData("Take1").isEmpty());
  ASSERT_EQ(capture.size(), 8 * 3 * 37);
  // Compared as unsigned, since a signed char would turn 0xFD into -3.
  EXPECT_EQ(static_cast<unsigned char>(capture[0]), 0xFD);
}

}  // namespace
