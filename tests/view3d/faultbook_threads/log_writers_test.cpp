// Several threads write the daily log at once, the first lines included.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "faultbook/stageplay_common_error_msg.h"
#include "support/temp_folder.h"

namespace {

using Faultbook::StageplayCommonErrorMsg;

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 40;

// Every line of every file of the folder, CR LF ends removed. Lines written around a real
// midnight may fall into two files.
std::vector<std::string> linesOfFolder(const std::string& folder) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::istringstream text(testsupport::readFileText(entry.path().string()));
    std::string line;
    while (std::getline(text, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(LogWriters, NoLineIsLostWhenAllStartAtOnce) {
  testsupport::TempFolder exec("faultbook-threads");
  const std::string logFolder = exec / "Data/Log";
  std::filesystem::create_directories(logFolder);
  StageplayCommonErrorMsg::ReleaseIns();
  StageplayCommonErrorMsg& record = *StageplayCommonErrorMsg::instance();
  record.InitalExecDir(exec.Path());

  std::atomic<int> ready{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&record, &ready, t] {
      // Line up so that the first lines, which create the log, come together.
      ++ready;
      while (ready < kThreads) std::this_thread::yield();
      for (int i = 0; i < kLinesPerThread; ++i) {
        record.WriteToFile("writer " + std::to_string(t) + " line " + std::to_string(i));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();

  EXPECT_EQ(record.GetLastErrorMsg().text, "");
  std::multiset<std::string> texts;
  for (const std::string& line : linesOfFolder(logFolder)) {
    const std::string mark = "[Stageplay:] [info] ";
    const std::size_t at = line.find(mark);
    ASSERT_NE(at, std::string::npos) << line;
    texts.insert(line.substr(at + mark.size()));
  }
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(kThreads * kLinesPerThread));
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLinesPerThread; ++i) {
      EXPECT_EQ(texts.count("writer " + std::to_string(t) + " line " + std::to_string(i)), 1u);
    }
  }
  StageplayCommonErrorMsg::ReleaseIns();
}

}  // namespace
