// The motion-data file reader on files built byte by byte from the card maker's pieces.
#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_folder.h"
#include "card_maker.h"
#include "cardwright/md_file_reader.h"

namespace {

using cardmaker::Bytes;
using tlcore::solver::MDFileReader;
using tlcore::solver::MDSensorRecord;

// Builds motion-data files by joining a 28-byte header, an optional equipment block and motion
// frames, writes them to a temporary folder and opens them with MDFileReader. The tests compare
// where the body starts, which bytes it holds and what the equipment block yields. Flag 2 in the
// header decides whether the reader looks for a block, and the first motion frame ends that block.
// The records taken from it are then read by index, in ascending order of sensor id.
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Takes the size explicitly, so zero bytes in the middle of a body survive the conversion.
QByteArray toQt(const Bytes& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

// One file and what the reader should make of it. With opens false nothing after it is compared,
// and recordIds counts only when hasInfo is true.
struct ReaderCase {
  const char* what;
  Bytes file;
  bool opens;
  qint64 bodyOffset;
  Bytes body;
  bool hasInfo;
  std::vector<int> recordIds;
};

TEST(MotionDataReader, ReadsHeaderBlockAndBody) {
  cardmaker::RecordingOptions o;
  // The ids are given out of order on purpose: the records must come back as 2, 5, 7 whatever
  // order the block was made from.
  o.sensorIds = {7, 2, 5};
  const Bytes motion = cardmaker::motionBody({2, 5, 7}, 3, true);
  const Bytes block = cardmaker::equipInfoBlock(o);
  cardmaker::RecordingOptions empty;
  empty.sensorIds = {};
  const Bytes emptyBlock = cardmaker::equipInfoBlock(empty);
  const Bytes junk = {1, 2, 3};
  const Bytes flagged = cardmaker::header(2);
  Bytes wrongMagic = cardmaker::header(0);
  // Only the first 24 of the 28 header bytes are overwritten. The last four stay as header(0) made
  // them, and the case expects no equipment info.
  std::fill(wrongMagic.begin(), wrongMagic.begin() + 24, 0xEE);
  const ReaderCase cases[] = {
      {"flag 2 clear: body at 28, no info",
       join({cardmaker::header(0), block, motion}),
       true,
       28,
       join({block, motion}),
       false,
       {}},
      {"flag 2 with a motion frame first: no records, body at 28",
       join({cardmaker::header(2), motion}),
       true,
       28,
       motion,
       true,
       {}},
      {"flag 2 with the block: body at the motion frame, records by ascending id",
       join({cardmaker::header(2), block, motion}),
       true,
       qint64(28 + block.size()),
       motion,
       true,
       {2, 5, 7}},
      {"a block without a motion frame: the scan ends, the file fails",
       join({cardmaker::header(2), block}),
       false,
       0,
       {},
       false,
       {}},
      {"a block of frames without sensors",
       join({cardmaker::header(2), emptyBlock, motion}),
       true,
       qint64(28 + emptyBlock.size()),
       motion,
       true,
       {}},
      {"a file under 28 bytes: size 0",
       Bytes(flagged.begin(), flagged.begin() + 20),
       true,
       20,
       {},
       false,
       {}},
      {"only the header", cardmaker::header(0), true, 28, {}, false, {}},
      {"a wrong magic is not checked", join({wrongMagic, junk}), true, 28, junk, false, {}},
  };
  cardwrighttest::CardFolder folder;
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder / "file.bin";
    ASSERT_TRUE(cardmaker::writeFile(path, c.file));
    // A new reader for each case, since the cases share one path and nothing of the previous file
    // may carry over.
    MDFileReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), c.opens);
    if (!c.opens) continue;
    // The offset depends on what the file holds: 28 after a bare header, 28 plus the block's size
    // when a block comes first, and 20 for the 20-byte file, where it stops at the end of the file
    // and the body is empty.
    EXPECT_EQ(reader.BodyOffset(), c.bodyOffset);
    EXPECT_EQ(reader.BodySize(), int(c.body.size()));
    EXPECT_EQ(reader.Body(), toQt(c.body));
    ASSERT_EQ(reader.EquipInfo() != nullptr, c.hasInfo);
    if (!c.hasInfo) continue;
    // Asked only after EquipInfo() has been called above, so the flag is seen in its state after
    // the block was read.
    EXPECT_FALSE(reader.Header()->testFlag(2)) << "the reader clears flag 2 once it read the block";
    std::vector<int> ids;
    for (std::size_t i = 0; i < reader.EquipInfo()->recordCount(); ++i) {
      MDSensorRecord r;
      reader.EquipInfo()->record(i, r);
      ids.push_back(r.sensorId);
    }
    EXPECT_EQ(ids, c.recordIds);
  }
}

TEST(MotionDataReader, TakesRateVersionsAndSerialsFromTheBlock) {
  cardmaker::RecordingOptions o;
  // Three sensors cover the three ways to be named: 3 by the scan alone, 4 by the versions message
  // alone, and 9 by both. The merged list must hold each of them once, sorted by id.
  o.sensorIds = {9, 3, 4};
  o.scanOnly = {3};      // no versions message entry
  o.versionsOnly = {4};  // no serial entry
  o.dataRate = 120;
  o.hubVersion = {1, 0, 0, 35};
  cardwrighttest::CardFolder folder;
  const std::string path = folder / "CaptureData.bin";
  ASSERT_TRUE(cardmaker::writeFile(path, join({cardmaker::header(2), cardmaker::equipInfoBlock(o),
                                               cardmaker::motionBody({3, 4, 9}, 2, false)})));
  MDFileReader reader;
  ASSERT_TRUE(reader.Open(path.c_str()));
  const auto* info = reader.EquipInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataRate(), 120u);
  EXPECT_EQ(info->secondHubVersion(), (std::array<std::uint16_t, 4>{1, 0, 0, 35}));
  ASSERT_EQ(info->recordCount(), 3u);
  MDSensorRecord r3, r4, r9;
  info->record(0, r3);
  info->record(1, r4);
  info->record(2, r9);
  EXPECT_EQ(r3.sensorId, 3);
  EXPECT_EQ(r4.sensorId, 4);
  EXPECT_EQ(r9.sensorId, 9);
  // Both arrays are value-initialised to zeros, the content expected for a part of a record that
  // no message filled.
  const std::array<std::uint8_t, 16> noVersions{};
  const std::array<std::uint8_t, 9> noSerial{};
  EXPECT_EQ(r3.versions, noVersions) << "a sensor named by the scan only has zero versions";
  EXPECT_NE(r3.serial, noSerial);
  EXPECT_EQ(r4.serial, noSerial) << "a sensor named by the versions only has a zero serial";
  EXPECT_NE(r4.versions, noVersions);
  // The number lies in serial bytes 5 to 8, lowest byte first: 0xF1 + (0x03 << 8) = 241 + 768 =
  // 1009.
  EXPECT_EQ(r9.serial[5] | r9.serial[6] << 8 | r9.serial[7] << 16 | r9.serial[8] << 24, 1009)
      << "the serial number the scan gave";

  // Three records have the indexes 0 to 2, so 3 is the first one past the end. The 77 is a marker
  // that would change if record() wrote anything.
  MDSensorRecord untouched;
  untouched.sensorId = 77;
  info->record(3, untouched);
  EXPECT_EQ(untouched.sensorId, 77) << "an index past the end leaves the output alone";

  // The block is scanned once: the same object comes back.
  EXPECT_EQ(reader.EquipInfo(), info);
  // The storage form goes round.
  std::vector<std::uint8_t> bytes(info->size());
  // The buffer is sized by size() beforehand. The form takes 33 bytes plus 26 for each record, 111
  // bytes for these three.
  ASSERT_EQ(info->serialize(bytes.data(), bytes.size(), 0), 33u + 26u * 3u);
  tlcore::solver::MDExTamberEquipInfo copy;
  ASSERT_TRUE(copy.copyFrom(*info));
  EXPECT_EQ(copy.dataRate(), 120u);
  EXPECT_EQ(copy.recordCount(), 3u);
}

TEST(MotionDataReader, RefusesWhatIsNoRegularFileOrTooLong) {
  cardwrighttest::CardFolder folder;
  MDFileReader reader;
  // A sparse file: a body of 2 GiB takes no room on the disk.
  const std::string longFile = folder / "long.bin";
  ASSERT_TRUE(cardmaker::writeFile(longFile, cardmaker::header(0)));
  QFile file(QString::fromStdString(longFile));
  // One byte more than the largest body allowed after the 28-byte header, so this tests the limit
  // itself.
  ASSERT_TRUE(file.resize(28 + MDFileReader::kMaxBodySize + 1));
  EXPECT_FALSE(reader.Open(longFile.c_str())) << "a body over 2 GiB";
  // The same file is cut to 1028 bytes and opened with the same reader: a refused Open() must not
  // keep a later one from succeeding.
  ASSERT_TRUE(file.resize(28 + 1000));
  EXPECT_TRUE(reader.Open(longFile.c_str()));
  EXPECT_EQ(reader.BodySize(), 1000);
  // The reader has a good file open at this point, and Open() must still report failure for a
  // folder and for a path that does not exist.
  EXPECT_FALSE(reader.Open(folder.Path().c_str())) << "a folder";
  EXPECT_FALSE(reader.Open((folder / "missing.bin").c_str()));
}

}  // namespace
