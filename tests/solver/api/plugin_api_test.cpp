/*
 * Checks that starting the library starts one background scanner for plug-ins and that releasing
 * it ends that thread. The folder to scan comes from an environment variable, which the tests set
 * before initialising. Results are read from the process-wide plug-in manager, the captured log
 * and the number of threads in the process.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "CkLib.h"
#include "ck/session/plugin_manager.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "test_plugin.h"

namespace {

using namespace std::chrono_literals;
using ck::PluginEntry;
using ck::PluginMngr;
using testsupport::copyFile;
using testsupport::TempFolder;

// Linux lists one entry per thread here; names that begin with a dot are skipped. The result is 0
// if the folder cannot be opened.
int threadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

// The library's own plug-in manager lives for the whole process and keeps what it loaded, so
// each test looks only at the plug-ins of its own folder.
class PluginApi : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ends a scanner that may still run, so that the thread counts taken in the tests start
    // without one.
    CkLibRelease();
    PluginMngr::Instance().SetScanPeriod(5ms);
  }
  void TearDown() override {
    CkLibRelease();
    // The manager outlives the test, so its scan period has to be put back.
    PluginMngr::Instance().SetScanPeriod(PluginMngr::kDefaultScanPeriod);
  }

  static std::vector<PluginEntry> PluginsIn(const std::string& folder) {
    std::vector<PluginEntry> found;
    for (const PluginEntry& entry : PluginMngr::Instance().Plugins()) {
      // rfind from position 0 tests for a prefix. The added slash keeps folder "a1" from matching
      // files in "a10".
      if (entry.path.rfind(folder + "/", 0) == 0) found.push_back(entry);
    }
    return found;
  }

  static void WaitForScans(int scans) {
    // Counts from the scans made so far, because the manager's counter does not start anew with
    // each test.
    ASSERT_TRUE(
        PluginMngr::Instance().WaitForScans(PluginMngr::Instance().ScanCount() + scans, 60s));
  }

  testsupport::LogCapture log_;
  TempFolder folder_{"cklib-api-plugins"};
};

TEST_F(PluginApi, InitLoadsThePluginOfTheFolderOnceAndReleaseStopsTheScanner) {
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, folder_ / "motion.pdy"));
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V2, folder_ / "future.pdy"));
  testsupport::ScopedEnv env(PluginMngr::kFolderVariable, folder_.Path().c_str());
  const int before = threadCount();
  CkLibInit();
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  // Several scans pass over the same file, so loading it again would show in the factory calls and
  // in the log.
  WaitForScans(3);
  EXPECT_EQ(threadCount(), before + 1);

  const auto plugins = PluginsIn(folder_.Path());
  ASSERT_EQ(plugins.size(), 1u) << "only the plug-in of interface version 1";
  EXPECT_EQ(plugins[0].path, folder_ / "motion.pdy");
  EXPECT_EQ(static_cast<const TestPluginState*>(plugins[0].instance)->factoryCalls, 1);
  EXPECT_EQ(log_.Count("loading plug-in", "motion.pdy"), 1);

  CkLibRelease();
  EXPECT_FALSE(PluginMngr::Instance().Running());
  EXPECT_EQ(threadCount(), before);
}

TEST_F(PluginApi, APluginInTheCurrentFolderIsIgnored) {
  TempFolder here{"cklib-cwd"};
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, here / "stray.pdy"));
  testsupport::ScopedCurrentFolder cwd(here.Path());
  // No folder is named, so the manager uses its own choice, which must not be the current folder.
  testsupport::ScopedEnv env(PluginMngr::kFolderVariable, nullptr);
  CkLibInit();
  WaitForScans(2);
  EXPECT_NE(PluginMngr::Instance().Folder(), here.Path() + "/");
  EXPECT_TRUE(PluginsIn(here.Path()).empty());
  EXPECT_EQ(log_.Count("stray.pdy"), 0);
}

TEST_F(PluginApi, ReleaseReturnsPromptlyWhileTheScannerSleeps) {
  // Undoes the 5 ms of the set-up, since the release must meet a scanner in its long sleep.
  PluginMngr::Instance().SetScanPeriod(PluginMngr::kDefaultScanPeriod);
  testsupport::ScopedEnv env(PluginMngr::kFolderVariable, folder_.Path().c_str());
  const int before = threadCount();
  CkLibInit();
  // After one finished scan the scanner has nothing left to do but wait for the next.
  WaitForScans(1);
  const auto start = std::chrono::steady_clock::now();
  CkLibRelease();
  // The scanner sleeps 30 s between scans: half of that tells a woken scanner from one waited out,
  // however loaded the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, PluginMngr::kDefaultScanPeriod / 2);
  EXPECT_EQ(threadCount(), before);
}

TEST_F(PluginApi, InitTwiceLeavesOneScanner) {
  testsupport::ScopedEnv env(PluginMngr::kFolderVariable, folder_.Path().c_str());
  const int before = threadCount();
  CkLibInit();
  CkLibInit();
  WaitForScans(1);
  // One thread more, not two: the second initialisation must not add another scanner.
  EXPECT_EQ(threadCount(), before + 1);
}

}  // namespace
