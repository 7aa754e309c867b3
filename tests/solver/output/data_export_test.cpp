/*
 * Drives a small exporter derived from ck::DataExport and compares the bytes found on disk with
 * the bytes pushed. The fixture sets a temporary folder and a record size of 38; a test then
 * opens, pushes, closes and reads the file back, because before the close the last records may
 * still sit in the buffer. Error codes are read from the failure capture, not only from return
 * values. The tests of write errors lower the file size limit of the whole process and lift it
 * again before they check results.
 */
#include "ck/output/data_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "support/failure_capture.h"
#include "support/temp_folder.h"

namespace {

using testsupport::readFileBytes;
using testsupport::TempFolder;

// Writes each record as it is; the smallest exporter there can be.
class BinaryExport : public ck::DataExport {
 public:
  // Closes here and not in the base: once this destructor has ended, virtual calls no longer reach
  // this WriteRecord, and buffered records could not be written.
  ~BinaryExport() override { Close(); }
  // The 1 selects the binary form with the extension ".raw". The export is marked as running only
  // once a file is open, so a failed open leaves IsRunning() false.
  const char* OpenBinary(const char* base) {
    const char* path = Open(base, 1);
    if (path != nullptr) MarkRunning();
    return path;
  }

 protected:
  void WriteRecord(const void* record, int size) override {
    // With an element size of 1, fwrite returns a byte count, so a partly written record shows as
    // a count below size. The failure is noted straight away, while errno still holds the reason.
    if (std::fwrite(record, 1, static_cast<std::size_t>(size), File()) !=
        static_cast<std::size_t>(size)) {
      NoteWriteFailure();
    }
  }
};

// Record i of 38 bytes: its number in the first four bytes, then a pattern.
std::vector<std::uint8_t> record(int i, int size = 38) {
  // size must be at least 4, since the number is copied in without a check.
  std::vector<std::uint8_t> r(static_cast<std::size_t>(size));
  std::memcpy(r.data(), &i, sizeof i);
  // The cast keeps the low eight bits: byte 37 of record 250 is 287 - 256 = 31.
  for (int k = 4; k < size; ++k) r[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i + k);
  return r;
}

// The expected content of a whole file: records 0 to count - 1 end to end, with no header or
// separator. A count of 0 gives an empty file.
std::vector<std::uint8_t> records(int count, int size = 38) {
  std::vector<std::uint8_t> all;
  for (int i = 0; i < count; ++i) {
    auto r = record(i, size);
    all.insert(all.end(), r.begin(), r.end());
  }
  return all;
}

std::string nameAt(const std::string& base, std::int64_t unixSeconds, const char* extension) {
  const platform::LocalTime t = platform::localTimeOf(unixSeconds);
  char name[128];
  // Fields are padded with zeros, so month 3 reads "03". snprintf cuts a name at 127 characters.
  std::snprintf(name, sizeof name, "%s_%04d-%02d-%02d-%02d-%02d-%02d%s", base.c_str(), t.year,
                t.month, t.day, t.hour, t.minute, t.second, extension);
  return name;
}

class DataExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exporter.SetFolder(folder.WithSlash().c_str());
    // Has to come before the open, because a running export keeps the record size it has.
    exporter.SetRecordSize(38);
  }
  testsupport::FailureCapture failures;  // first: it outlives the exporter
  TempFolder folder;
  // Declared last and so destroyed first: its file is closed while the folder still exists.
  BinaryExport exporter;
};

TEST_F(DataExportTest, NamesTheFileAfterBaseNameAndLocalTime) {
  for (int binary : {1, 0}) {
    const std::int64_t before = platform::localTimeNow().unixSeconds;
    const char* path = exporter.Open("RawData", binary);
    ASSERT_NE(path, nullptr);
    // Copied before the close, so the check does not depend on how long the exporter keeps the
    // text.
    const std::string p = path;
    exporter.Close();
    const char* extension = binary ? ".raw" : ".txt";
    bool matched = false;
    // The clock is read before the open, so the name may carry a later second; the next two are
    // accepted too.
    for (std::int64_t s = before; s <= before + 2 && !matched; ++s) {
      const std::string expected = folder.WithSlash() + nameAt("RawData", s, extension);
      // A suffix such as "_1" is accepted as well: the four characters of the extension are cut
      // off and put back after the digits, and the backslash makes its dot match only a dot.
      matched =
          p == expected || std::regex_match(p, std::regex(expected.substr(0, expected.size() - 4) +
                                                          "_[0-9]+\\" + extension));
    }
    EXPECT_TRUE(matched) << p;
  }
  // Checks the helper itself, by pattern, since the local time of second 0 depends on the time
  // zone.
  EXPECT_TRUE(std::regex_match(nameAt("RawData", 0, ".raw"),
                               std::regex(R"(RawData_\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.raw)")));
}

// A name of the moment that is taken already gets a suffix; whatever held it stays untouched,
// files and symbolic links alike.
TEST_F(DataExportTest, NeverReplacesOrFollowsWhatHoldsTheName) {
  const std::string target = folder.File("precious");
  testsupport::writeFileBytes(target, {1, 2, 3});
  const std::int64_t now = platform::localTimeNow().unixSeconds;
  std::vector<std::string> taken;
  // Four seconds are occupied, so a slightly later open still meets a taken name. For each second
  // the plain name is a file and the "_1" name a link, so the open has to get past both.
  for (std::int64_t s = now; s <= now + 3; ++s) {
    taken.push_back(folder.File(nameAt("Base", s, ".raw")));
    testsupport::writeFileBytes(taken.back(), {9});
    const std::string link = folder.File(nameAt("Base", s, "_1.raw").c_str());
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    taken.push_back(link);
  }
  const char* path = exporter.OpenBinary("Base");
  ASSERT_NE(path, nullptr);
  const std::string p = path;
  for (const std::string& t : taken) EXPECT_NE(p, t);
  auto r = record(7);
  exporter.PushRecord(r.data());
  exporter.Close();
  EXPECT_EQ(readFileBytes(p), r);
  // Had the open followed a link, the record would have landed in this file.
  EXPECT_EQ(readFileBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(readFileBytes(taken[0]), std::vector<std::uint8_t>{9});
}

struct BufferCase {
  int bufferSize;
  int recordCount;
};

class DataExportBuffers : public DataExportTest,
                          public ::testing::WithParamInterface<BufferCase> {};

// Whatever the buffer size, the file holds every pushed record in push order: the buffers the
// writer threads took first, the rest of the current buffer last.
TEST_P(DataExportBuffers, FileHoldsEveryRecordInOrder) {
  exporter.SetBufferSize(GetParam().bufferSize);
  ASSERT_NE(exporter.OpenBinary("Order"), nullptr);
  const std::string path = exporter.Path();
  for (int i = 0; i < GetParam().recordCount; ++i) {
    auto r = record(i);
    ASSERT_EQ(exporter.PushRecord(r.data()), 38);
  }
  exporter.Close();
  EXPECT_EQ(readFileBytes(path), records(GetParam().recordCount));
  EXPECT_FALSE(exporter.WriteFailed());
  EXPECT_EQ(failures.LastCode(), 0);
}

// 38 * 4 + 26 = 178 bytes hold four records and a gap too short for a fifth: 4 records just fill
// it, 5 go one past, and 97 make 24 full buffers and one record over. Nine records in buffers of
// three leave no rest; 1000 never fill the default buffer.
INSTANTIATE_TEST_SUITE_P(Sizes, DataExportBuffers,
                         ::testing::Values(BufferCase{38 * 4 + 26, 0}, BufferCase{38 * 4 + 26, 4},
                                           BufferCase{38 * 4 + 26, 5}, BufferCase{38 * 4 + 26, 97},
                                           BufferCase{38, 20}, BufferCase{38 * 3, 9},
                                           BufferCase{ck::DataExport::kDefaultBufferSize, 1000}));

TEST_F(DataExportTest, DefaultBufferHoldsWholeRecordsOnly) {
  // 10,240,000 bytes take 269,473 records of 38 bytes; 26 bytes stay free.
  EXPECT_EQ(ck::DataExport::kDefaultBufferSize / 38, 269473);
  // The same gap as in the 178-byte buffers above, which show the default's edge on a small scale.
  EXPECT_EQ(ck::DataExport::kDefaultBufferSize % 38, 26);
}

TEST_F(DataExportTest, AWriterThatCannotStartLosesNothing) {
  // Two records a buffer, so 11 records fill five buffers and leave one record for the close.
  exporter.SetBufferSize(38 * 2);
  exporter.SimulateThreadStartFailure(true);
  ASSERT_NE(exporter.OpenBinary("NoThread"), nullptr);
  const std::string path = exporter.Path();
  // The record's memory is gone when the statement ends, so this relies on the push having copied
  // it.
  for (int i = 0; i < 11; ++i) exporter.PushRecord(record(i).data());
  // Checked before the close: the pushes themselves must have reported it.
  EXPECT_EQ(failures.LastCode(), ck::kErrThreadStart);
  exporter.Close();
  EXPECT_EQ(readFileBytes(path), records(11));
}

TEST_F(DataExportTest, ClosingWhatIsNotOpenDoesNothing) {
  exporter.Close();
  EXPECT_EQ(failures.LastCode(), 0);
  ASSERT_NE(exporter.OpenBinary("Twice"), nullptr);
  exporter.PushRecord(record(1).data());
  exporter.Close();
  const auto first = readFileBytes(exporter.Path());
  exporter.Close();
  EXPECT_EQ(failures.LastCode(), 0);
  EXPECT_EQ(readFileBytes(exporter.Path()), first);
  EXPECT_EQ(exporter.PushRecord(record(2).data()), 0) << "a closed export takes no records";
}

TEST_F(DataExportTest, FolderThatCannotHoldTheFileGivesError7) {
  exporter.SetFolder((folder.WithSlash() + "missing/").c_str());
  EXPECT_EQ(exporter.OpenBinary("Base"), nullptr);
  EXPECT_EQ(failures.LastCode(), ck::kErrOpenFile);
  EXPECT_FALSE(exporter.IsRunning());

  // Without this the second check could pass on the code left by the first.
  failures.Clear();
  exporter.SetFolder(folder.WithSlash().c_str());
  // Longer than the 255 bytes that common file systems allow for a name.
  const std::string longBase(300, 'x');
  EXPECT_EQ(exporter.OpenBinary(longBase.c_str()), nullptr);
  EXPECT_EQ(failures.LastCode(), ck::kErrOpenFile);
  EXPECT_TRUE(folder.Entries().empty());
}

// A full disk while it lives: writes beyond 1000 bytes a file fail as on a full device, with
// EFBIG instead of the signal that would end the process.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_;
    // Only the soft limit is lowered; the hard one stays, so the old value can be restored without
    // privileges.
    small.rlim_cur = 1000;
    set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() { Lift(); }
  bool Holds() const { return set_; }
  // May be called early; the destructor's second call then does nothing.
  void Lift() {
    if (!set_) return;
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Restored after the limit is raised, so that no write in between can raise the signal with
    // its old action in place.
    std::signal(SIGXFSZ, previous_);
    set_ = false;
  }

 private:
  struct rlimit saved_ {};
  void (*previous_)(int) = nullptr;
  bool set_ = false;
};

TEST_F(DataExportTest, WriteErrorsAreReportedAsError7) {
  FileSizeLimit full;
  ASSERT_TRUE(full.Holds());
  // Three buffers of 304 bytes fit below the limit, a fourth does not; 200 records make 7600
  // bytes.
  exporter.SetBufferSize(38 * 8);
  ASSERT_NE(exporter.OpenBinary("Full"), nullptr);
  for (int i = 0; i < 200; ++i) exporter.PushRecord(record(i).data());
  exporter.Close();
  // The limit holds for the whole process, so it goes before the test framework may write its
  // results.
  full.Lift();
  EXPECT_TRUE(exporter.WriteFailed());
  EXPECT_EQ(failures.LastCode(), ck::kErrOpenFile);
}

// The failure the close reports names the reason the first write failed, though that write ran
// on a writer thread and the close's own writes went through.
TEST_F(DataExportTest, TheCloseNamesTheReasonAWriterThreadsWriteFailed) {
  FileSizeLimit full;
  ASSERT_TRUE(full.Holds());
  exporter.SetBufferSize(38 * 8);
  ASSERT_NE(exporter.OpenBinary("Full"), nullptr);
  // Buffers of 8 records: the writer threads of the first ones have failed and been joined.
  for (int i = 0; i < 200; ++i) exporter.PushRecord(record(i).data());
  // Lifted before the close, so the reason reported can only stem from an earlier write.
  full.Lift();

  // Keeps an EFBIG left in this thread's errno from being taken for the stored reason.
  errno = 0;
  exporter.Close();
  EXPECT_EQ(failures.LastCode(), ck::kErrOpenFile);
  EXPECT_EQ(failures.LastSystemCode(), static_cast<std::uint32_t>(EFBIG));
}

// The client stops and restarts the export while the frame thread pushes: no record is torn
// and nothing crashes.
TEST_F(DataExportTest, StopFromAnotherThreadWhilePushing) {
  exporter.SetBufferSize(38 * 16);
  ASSERT_NE(exporter.OpenBinary("Race"), nullptr);
  std::atomic<bool> done{false};
  std::thread producer([&] {
    // Pushes go on while the export is closed between two rounds; those records are refused, so
    // the files may skip numbers.
    int i = 0;
    while (!done) exporter.PushRecord(record(i++ % 1000).data());
  });
  std::vector<std::string> paths;
  for (int round = 0; round < 20; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    paths.push_back(exporter.Path());
    exporter.Close();
    ASSERT_NE(exporter.OpenBinary("Race"), nullptr);
  }
  // Must come before the join, or the producer would never leave its loop.
  done = true;
  producer.join();
  paths.push_back(exporter.Path());
  exporter.Close();
  for (const std::string& p : paths) {
    const auto bytes = readFileBytes(p);
    ASSERT_EQ(bytes.size() % 38, 0u) << p;
    for (std::size_t at = 0; at < bytes.size(); at += 38) {
      int i;
      // The number stored in the record rebuilds all 38 expected bytes, so a mix of two records
      // shows even where the size is right.
      std::memcpy(&i, bytes.data() + at, sizeof i);
      ASSERT_EQ(std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at),
                                          bytes.begin() + static_cast<long>(at) + 38),
                record(i));
    }
  }
}

TEST_F(DataExportTest, RecordSizeStaysWhileRunning) {
  ASSERT_NE(exporter.OpenBinary("Layout"), nullptr);
  exporter.SetRecordSize(8);
  EXPECT_EQ(exporter.RecordSize(), 38);
  // 12 bytes of values, which leave 26 bytes of the record to be filled with zeros.
  const float values[3] = {1, 2, 3};
  EXPECT_EQ(exporter.PushFloats(values, 3), 38) << "short arrays are padded to the record";
  exporter.Close();
  const auto bytes = readFileBytes(exporter.Path());
  ASSERT_EQ(bytes.size(), 38u);
  EXPECT_EQ(std::memcmp(bytes.data(), values, sizeof values), 0);
  for (std::size_t k = sizeof values; k < 38; ++k) EXPECT_EQ(bytes[k], 0);
  exporter.SetRecordSize(8);
  EXPECT_EQ(exporter.RecordSize(), 8);
}

}  // namespace
