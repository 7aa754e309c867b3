/*
 * Checks which log lines and debug lines reach the installed sink, and how they arrive, by
 * swapping in a sink that appends to a global list.
 */
#include "ck/base/library_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ck {
namespace {

std::vector<std::string> g_lines;
void keep(const char* line) { g_lines.emplace_back(line); }

// Installs the keeping sink and sets or unsets CKLIB_DEBUG_OUTPUT for the life of the object.
class LogRig {
 public:
  explicit LogRig(bool debugOutput) : previous_(setLogSink(keep)) {
    g_lines.clear();
    const char* was = std::getenv("CKLIB_DEBUG_OUTPUT");
    // Copied before the variable is changed below, because setenv and unsetenv may invalidate the
    // pointer getenv returned.
    if (was != nullptr) saved_ = was;
    hadValue_ = was != nullptr;
    if (debugOutput) {
      ::setenv("CKLIB_DEBUG_OUTPUT", "1", 1);
    } else {
      ::unsetenv("CKLIB_DEBUG_OUTPUT");
    }
  }
  ~LogRig() {
    setLogSink(previous_);
    // The flag tells a variable that was unset from one set to an empty string, so each is put
    // back as it was.
    if (hadValue_) {
      ::setenv("CKLIB_DEBUG_OUTPUT", saved_.c_str(), 1);
    } else {
      ::unsetenv("CKLIB_DEBUG_OUTPUT");
    }
  }
  LogRig(const LogRig&) = delete;
  LogRig& operator=(const LogRig&) = delete;

 private:
  LogSink previous_;
  std::string saved_;
  bool hadValue_ = false;
};

TEST(LibraryLog, DeveloperLinesGoThroughTheSameHookOnlyWhenAskedFor) {
  {
    LogRig rig(false);
    logLine("loading plug-in %s", "a.pdy");
    logDebugLine("fname is:%s", "RawData.raw");
    EXPECT_EQ(g_lines, std::vector<std::string>{"loading plug-in a.pdy"});
  }
  {
    // The switch flips within one process, so this half passes only if the first debug call did
    // not fix the answer.
    LogRig rig(true);
    logDebugLine("fname is:%s", "RawData.raw");
    logLine("plug-in %s not loaded", "b.pdy");
    EXPECT_EQ(g_lines,
              (std::vector<std::string>{"fname is:RawData.raw", "plug-in b.pdy not loaded"}));
  }
}

TEST(LibraryLog, ALongLineIsCutNotOverrun) {
  LogRig rig(false);
  const std::string longText(3000, 'x');
  logLine("%s", longText.c_str());
  ASSERT_EQ(g_lines.size(), 1u);
  // Of 3000 characters the first 1023 arrive, and the rest is not sent as a second line.
  EXPECT_EQ(g_lines[0], std::string(1023, 'x'));
}

}  // namespace
}  // namespace ck
