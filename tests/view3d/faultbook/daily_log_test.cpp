/*
 * Drives the error record's daily log against a temporary folder, mostly under a clock that stands
 * still, and compares file names and whole file contents. The record is one shared object, so the
 * fixture releases it before and after each test, and Record() then fetches a fresh one pointed at
 * the folder. A test that expects a log file makes Data/Log first, since the record does not
 * create it. The fake clock has to be set before the first write, because that write opens the
 * file and fixes the minute in its name.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "faultbook/stageplay_common_error_msg.h"
#include "faultbook_test_clock.h"
#include "support/temp_folder.h"

namespace {

using Faultbook::StageplayCommonErrorMsg;
using faultbooktest::FakeLogClock;
using faultbooktest::localMoment;
using testsupport::readFileText;
using testsupport::TempFolder;

// Expected for two different causes: a missing log folder and a logger name that is already taken.
const char kCannotCreate[] = "Can not create the log !";

// An execution directory with or without its log folder, and a fresh error record using it.
class DailyLog : public ::testing::Test {
 protected:
  void SetUp() override { StageplayCommonErrorMsg::ReleaseIns(); }
  void TearDown() override { StageplayCommonErrorMsg::ReleaseIns(); }

  std::string LogFolder() const { return exec_ / "Data/Log"; }
  void MakeLogFolder() const { std::filesystem::create_directories(LogFolder()); }
  // The stamp is the local minute of the opening: 2026-12-16_14-35 gives
  // DailyLog.txt_2026-12-16_14-35.txt, with .txt in it twice.
  std::string LogFile(const std::string& stamp) const {
    return LogFolder() + "/DailyLog.txt_" + stamp + ".txt";
  }
  // A missing folder gives an empty list instead of an exception, because the error code overload
  // yields an end iterator on failure.
  std::vector<std::string> LogFiles() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(LogFolder(), ignored)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorted by name, the stamps also come in order of time.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Sets the execution directory at every call, so a test of the default directory has to use
  // instance() directly.
  StageplayCommonErrorMsg& Record() {
    StageplayCommonErrorMsg& record = *StageplayCommonErrorMsg::instance();
    record.InitalExecDir(exec_.Path());
    return record;
  }

  // Built anew for each test and destroyed after TearDown, so the record is released before its
  // folder object goes.
  TempFolder exec_{"faultbook"};
};

TEST_F(DailyLog, NamesTheFileAfterItsOpeningAndWritesDefaultLines) {
  MakeLogFolder();
  FakeLogClock clock(localMoment(2026, 12, 16, 14, 35, 7, 123));
  StageplayCommonErrorMsg& record = Record();
  record.WriteToFile("actor 3 built");
  // Still the same day, so the line joins the file opened at 14:35: the name keeps the opening
  // minute while each line carries its own time.
  clock.Set(localMoment(2026, 12, 16, 14, 40, 0, 5));
  record.WriteToFile("actor 3 removed");
  EXPECT_EQ(LogFiles(), std::vector<std::string>{"DailyLog.txt_2026-12-16_14-35.txt"});
  EXPECT_EQ(readFileText(LogFile("2026-12-16_14-35")),
            "[2026-12-16 14:35:07.123] [Stageplay:] [info] actor 3 built\r\n"
            "[2026-12-16 14:40:00.005] [Stageplay:] [info] actor 3 removed\r\n");
  EXPECT_EQ(record.GetLastErrorMsg().text, "");
}

TEST_F(DailyLog, AppendsToTheFileOfTheSameMinute) {
  MakeLogFolder();
  FakeLogClock clock(localMoment(2026, 1, 2, 3, 4, 5));
  // The clock stands at 03:04:05 and the name holds no seconds, so this file is the one the record
  // will open; its old line must stay in front.
  testsupport::writeFileBytes(LogFile("2026-01-02_03-04"), {'o', 'l', 'd', '\r', '\n'});
  Record().WriteToFile("new");
  EXPECT_EQ(readFileText(LogFile("2026-01-02_03-04")),
            "old\r\n[2026-01-02 03:04:05.000] [Stageplay:] [info] new\r\n");
}

TEST_F(DailyLog, AMissingLogFolderIsAnErrorAndIsNotCreated) {
  FakeLogClock clock(localMoment(2026, 12, 16, 9, 0, 0));
  StageplayCommonErrorMsg& record = Record();
  record.WriteToFile("lost");
  // The code stays 0 even on failure, so only the text tells that the line was lost.
  EXPECT_EQ(record.GetLastErrorMsg().code, 0);
  EXPECT_EQ(record.GetLastErrorMsg().text, kCannotCreate);
  EXPECT_FALSE(std::filesystem::exists(exec_ / "Data"));

  // The same record writes again once the folder exists: a failed opening is not final, but the
  // earlier line does not come back.
  MakeLogFolder();
  record.WriteToFile("kept");
  EXPECT_EQ(readFileText(LogFile("2026-12-16_09-00")),
            "[2026-12-16 09:00:00.000] [Stageplay:] [info] kept\r\n");
}

TEST_F(DailyLog, WithoutAnExecutionDirectoryLogsUnderTheWorkingDirectory) {
  MakeLogFolder();
  FakeLogClock clock(localMoment(2026, 6, 1, 12, 0, 0));
  // SetUp released the record and no directory is given to the new one, so its relative log path
  // resolves against this working directory.
  testsupport::ScopedCurrentFolder inExec(exec_.Path());
  StageplayCommonErrorMsg::instance()->WriteToFile("here");
  EXPECT_EQ(readFileText(LogFile("2026-06-01_12-00")),
            "[2026-06-01 12:00:00.000] [Stageplay:] [info] here\r\n");
}

TEST_F(DailyLog, TheFirstLineAfterMidnightOpensANewFile) {
  MakeLogFolder();
  FakeLogClock clock(localMoment(2026, 12, 16, 23, 59, 30));
  StageplayCommonErrorMsg& record = Record();
  record.WriteToFile("before");
  // The write causes the change of file, not midnight itself, so the new name says 00-02 and not
  // 00-00.
  clock.Set(localMoment(2026, 12, 17, 0, 2, 10));
  record.WriteToFile("after");
  clock.Set(localMoment(2026, 12, 17, 18, 0, 0));
  record.WriteToFile("same day");
  EXPECT_EQ(LogFiles(), (std::vector<std::string>{"DailyLog.txt_2026-12-16_23-59.txt",
                                                  "DailyLog.txt_2026-12-17_00-02.txt"}));
  EXPECT_EQ(readFileText(LogFile("2026-12-16_23-59")),
            "[2026-12-16 23:59:30.000] [Stageplay:] [info] before\r\n");
  EXPECT_EQ(readFileText(LogFile("2026-12-17_00-02")),
            "[2026-12-17 00:02:10.000] [Stageplay:] [info] after\r\n"
            "[2026-12-17 18:00:00.000] [Stageplay:] [info] same day\r\n");
}

TEST_F(DailyLog, LogInfoWritesNothing) {
  MakeLogFolder();
  Record().LogInfo("not kept");
  // The folder exists here, so an empty list means that no file was opened.
  EXPECT_TRUE(LogFiles().empty());
}

TEST_F(DailyLog, ALoggerOfTheSameNameBlocksTheLog) {
  MakeLogFolder();
  auto squatter = std::make_shared<spdlog::logger>("Stageplay:",
                                                   std::make_shared<spdlog::sinks::null_sink_st>());
  // Logger names are unique in spdlog's process-wide registry, so the record cannot register its
  // own under this name.
  spdlog::register_logger(squatter);
  StageplayCommonErrorMsg& record = Record();
  record.WriteToFile("lost");
  EXPECT_EQ(record.GetLastErrorMsg().text, kCannotCreate);
  EXPECT_TRUE(LogFiles().empty());
  // Frees the name again; left registered, it would block the log in later tests of the same
  // process.
  spdlog::drop("Stageplay:");
}

TEST_F(DailyLog, ReleasingTheRecordLeavesOtherLoggersAndFreesItsName) {
  MakeLogFolder();
  FakeLogClock clock(localMoment(2026, 3, 3, 3, 3, 3));
  auto other = std::make_shared<spdlog::logger>("other part",
                                                std::make_shared<spdlog::sinks::null_sink_st>());
  spdlog::register_logger(other);
  Record().WriteToFile("one");
  // Has to drop only the record's own logger. The next record then registers the same name and, in
  // the same minute, appends to the same file.
  StageplayCommonErrorMsg::ReleaseIns();
  EXPECT_NE(spdlog::get("other part"), nullptr);
  Record().WriteToFile("two");
  EXPECT_EQ(readFileText(LogFile("2026-03-03_03-03")),
            "[2026-03-03 03:03:03.000] [Stageplay:] [info] one\r\n"
            "[2026-03-03 03:03:03.000] [Stageplay:] [info] two\r\n");
  spdlog::drop("other part");
}

}  // namespace
