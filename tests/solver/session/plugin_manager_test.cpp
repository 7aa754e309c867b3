/*
 * Runs the plug-in scanner against temporary folders and checks which files it loads, which it
 * refuses and how often it logs. A test places files, lets the scanner thread complete a number of
 * scans, stops it and then inspects the plug-in list, the state kept by the test plug-in and the
 * captured log. Loaded plug-ins stay valid after a stop, which is why their state can be read
 * then. The last tests cover how the folder itself is chosen, without any scanner.
 */
#include "ck/session/plugin_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "test_plugin.h"

namespace {

using namespace std::chrono_literals;
using ck::PluginEntry;
using ck::PluginMngr;
using testsupport::copyFile;
using testsupport::LogCapture;
using testsupport::TempFolder;

// The instance is an untyped pointer, so this cast is valid only for entries loaded from the test
// plug-in.
const TestPluginState* stateOf(const PluginEntry& entry) {
  return static_cast<const TestPluginState*>(entry.instance);
}

class PluginManagerTest : public ::testing::Test {
 protected:
  // A short period lets tests that need several scans finish quickly.
  void SetUp() override { manager_.SetScanPeriod(5ms); }
  // Also covers tests that an ASSERT ended early while the scanner was still running.
  void TearDown() override { manager_.Stop(); }

  // Runs the scanner until it has completed the given number of scans, then stops it.
  void ScanTimes(int scans) {
    // Read before the start, so a scan that completes right after it is counted too. A failed
    // ASSERT in here leaves only this helper; the calling test goes on.
    const std::uint64_t before = manager_.ScanCount();
    if (!manager_.Running()) {
      ASSERT_TRUE(manager_.StartIn(folder_.Path()));
    }
    // At least this many scans take place; more may complete before the stop, so tests must not
    // expect an exact number.
    ASSERT_TRUE(manager_.WaitForScans(before + scans, 10s));
    manager_.Stop();
  }

  // Members are destroyed in reverse order, so the manager goes first, while the folder and the
  // log capture still exist.
  LogCapture log_;
  TempFolder folder_{"cklib-plugins"};
  PluginMngr manager_;
};

TEST_F(PluginManagerTest, APluginIsLoadedByTheFirstScanAndInitialisedOnce) {
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, folder_ / "motion.pdy"));
  ScanTimes(3);
  const auto plugins = manager_.Plugins();
  ASSERT_EQ(plugins.size(), 1u);
  EXPECT_EQ(plugins[0].path, folder_ / "motion.pdy");
  EXPECT_EQ(plugins[0].exports->version, 1u);
  ASSERT_NE(stateOf(plugins[0]), nullptr);
  EXPECT_EQ(stateOf(plugins[0])->factoryCalls, 1) << "later scans must not call the factory again";
  EXPECT_EQ(log_.Count("loading plug-in", "motion.pdy"), 1);
}

TEST_F(PluginManagerTest, APluginOfAnotherInterfaceVersionIsRefusedAtEveryScan) {
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V2, folder_ / "future.pdy"));
  ScanTimes(3);
  EXPECT_TRUE(manager_.Plugins().empty());
  // Three scans meet the file, yet one line is expected, so the manager has to remember what it
  // has already reported.
  EXPECT_EQ(log_.Count("future.pdy", "interface version 2"), 1) << "refusals are logged once";
}

TEST_F(PluginManagerTest, APluginCopiedInLaterIsLoadedByARescan) {
  ScanTimes(1);
  EXPECT_TRUE(manager_.Plugins().empty());
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, folder_ / "late.pdy"));
  // Starts the scanner again after the first call stopped it, so this also shows that a stopped
  // manager can be restarted.
  ScanTimes(1);
  ASSERT_EQ(manager_.Plugins().size(), 1u);
  EXPECT_EQ(stateOf(manager_.Plugins()[0])->factoryCalls, 1);
}

TEST_F(PluginManagerTest, AFileReplacedUnderTheSameNameIsNotInitialisedAgain) {
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, folder_ / "same.pdy"));
  ScanTimes(1);
  // A new file (new inode) under the path already loaded.
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, folder_ / "same.pdy"));
  ScanTimes(2);
  const auto plugins = manager_.Plugins();
  // The path identifies a plug-in: the replaced file neither adds a second entry nor runs the
  // factory again.
  ASSERT_EQ(plugins.size(), 1u);
  EXPECT_EQ(stateOf(plugins[0])->factoryCalls, 1);
}

TEST_F(PluginManagerTest, AFolderNamedLikeAPluginIsSearchedOtherFoldersAreNot) {
  ASSERT_EQ(mkdir((folder_ / "extra.pdy").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder_ / "other").c_str(), 0755), 0);
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, folder_ / "extra.pdy/inner.pdy"));
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, folder_ / "other/hidden.pdy"));
  ScanTimes(1);
  const auto plugins = manager_.Plugins();
  ASSERT_EQ(plugins.size(), 1u);
  // The suffix decides for folders as well: extra.pdy is entered, while the valid plug-in in other
  // is never found.
  EXPECT_EQ(plugins[0].path, folder_ / "extra.pdy/inner.pdy");
}

TEST_F(PluginManagerTest, AWritablePluginFolderIsNotScanned) {
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, folder_ / "motion.pdy"));
  // The file's own mode is left alone, so the refusal can only come from the folder's permissions.
  ASSERT_EQ(chmod(folder_.Path().c_str(), 0777), 0);
  ScanTimes(2);
  EXPECT_TRUE(manager_.Plugins().empty());
  EXPECT_EQ(log_.Count("plug-in folder", "writable by group or others"), 1);
}

TEST_F(PluginManagerTest, AMissingFolderGivesAnEmptyScan) {
  manager_.SetScanPeriod(5ms);
  ASSERT_TRUE(manager_.StartIn(folder_ / "absent"));
  // Scans of a missing folder still count; otherwise this wait would run into its time-out.
  ASSERT_TRUE(manager_.WaitForScans(manager_.ScanCount() + 2, 10s));
  manager_.Stop();
  EXPECT_TRUE(manager_.Plugins().empty());
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(PluginManagerTest, StopWakesASleepingScannerAtOnce) {
  // Undoes the short period from SetUp, so that Stop meets a scanner in its long sleep. The limit
  // of 2 s below proves something only while the default period is longer than that.
  manager_.SetScanPeriod(PluginMngr::kDefaultScanPeriod);
  ASSERT_TRUE(manager_.StartIn(folder_.Path()));
  ASSERT_TRUE(manager_.WaitForScans(1, 10s));
  const auto start = std::chrono::steady_clock::now();
  manager_.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(manager_.Running());
}

TEST_F(PluginManagerTest, StartingTwiceKeepsOneScannerAndTheList) {
  ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, folder_ / "motion.pdy"));
  ASSERT_TRUE(manager_.StartIn(folder_.Path()));
  // A second start while running reports success but must not begin another scanner, which could
  // load the plug-in twice.
  ASSERT_TRUE(manager_.StartIn(folder_.Path()));
  ASSERT_TRUE(manager_.WaitForScans(manager_.ScanCount() + 2, 10s));
  manager_.Stop();
  ASSERT_EQ(manager_.Plugins().size(), 1u);
  EXPECT_EQ(stateOf(manager_.Plugins()[0])->factoryCalls, 1);
}

// Files that sit in the plug-in folder but must not be loaded.
struct RefusedFile {
  const char* name;
  mode_t mode;
  bool asLink;
  const char* logged;  // piece of the refusal line, or null when the file is not even a candidate
};

class RefusedPluginFile : public PluginManagerTest,
                          public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedPluginFile, IsNotLoaded) {
  const RefusedFile& c = GetParam();
  if (c.asLink) {
    // This folder is removed at the end of the block, so the scan has to run inside it, or the
    // link would point to nothing. The target itself has mode 0644, which leaves the link as the
    // only reason to refuse.
    TempFolder elsewhere{"cklib-elsewhere"};
    ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, elsewhere / "real.pdy", c.mode));
    ASSERT_EQ(symlink((elsewhere / "real.pdy").c_str(), (folder_ / c.name).c_str()), 0);
    ScanTimes(1);
  } else {
    ASSERT_TRUE(copyFile(CK_TEST_PLUGIN_V1, folder_ / c.name, c.mode));
    ScanTimes(1);
  }
  EXPECT_TRUE(manager_.Plugins().empty());
  if (c.logged != nullptr) {
    EXPECT_EQ(log_.Count(c.name, c.logged), 1);
  } else {
    // Names without the exact lower-case suffix are passed over silently, so not a single line may
    // be logged.
    EXPECT_TRUE(log_.Lines().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPluginFile,
    ::testing::Values(RefusedFile{"open.pdy", 0666, false, "writable by group or others"},
                      RefusedFile{"group.pdy", 0664, false, "writable by group or others"},
                      RefusedFile{"link.pdy", 0644, true, "symbolic link"},
                      RefusedFile{"tool.PDY", 0644, false, nullptr},
                      RefusedFile{"motion.so", 0644, false, nullptr}));

TEST_F(PluginManagerTest, AFileThatIsNoLibraryIsRefused) {
  {
    FILE* f = fopen((folder_ / "junk.pdy").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("not a library", f);
    fclose(f);
  }
  // The mode fopen gives depends on the umask; with 002 it would be 0664, and the file would be
  // refused for its permissions before anyone tried to load it.
  ASSERT_EQ(chmod((folder_ / "junk.pdy").c_str(), 0644), 0);
  ScanTimes(1);
  EXPECT_TRUE(manager_.Plugins().empty());
  EXPECT_EQ(log_.Count("junk.pdy", "cannot be loaded"), 1);
}

TEST(PluginFolder, TheVariableNamesTheFolderElseItIsBesideTheLibrary) {
  {
    testsupport::ScopedEnv env(PluginMngr::kFolderVariable, "/opt/motion/plugins");
    EXPECT_EQ(PluginMngr::ChooseFolder(), "/opt/motion/plugins/");
  }
  {
    testsupport::ScopedEnv env(PluginMngr::kFolderVariable, "");
    EXPECT_EQ(PluginMngr::ChooseFolder(), PluginMngr::DefaultFolder());
  }
  char program[4096] = {};
  // readlink adds no terminating zero; the zeroed buffer and the size reduced by one supply it.
  ASSERT_GT(readlink("/proc/self/exe", program, sizeof program - 1), 0);
  std::string expected = program;
  // Keeps everything up to and including the last slash, so /a/b/tests gives /a/b/plugins/.
  expected = expected.substr(0, expected.rfind('/') + 1) + "plugins/";
  // The library is linked into this program, so "beside the library" is beside the program.
  EXPECT_EQ(PluginMngr::DefaultFolder(), expected);
}

TEST(PluginFolder, ARelativeVariableIsFixedAgainstTheCurrentFolderAtStart) {
  TempFolder here{"cklib-cwd"};
  testsupport::ScopedCurrentFolder cwd(here.Path());
  testsupport::ScopedEnv env(PluginMngr::kFolderVariable, "mine");
  char resolved[4096] = {};
  // The expected path comes from getcwd, not from the temporary folder's name, because that name
  // may lead through a symbolic link.
  ASSERT_NE(getcwd(resolved, sizeof resolved), nullptr);
  EXPECT_EQ(PluginMngr::ChooseFolder(), std::string(resolved) + "/mine/");
}

}  // namespace
