#include "ck/base/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace ck {
namespace {

struct MessageCase {
  int code;
  const char* message;
};

class LastErrorMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(LastErrorMessages, SetCodeYieldsItsTableText) {
  clearLastError();
  EXPECT_EQ(setLastError(GetParam().code), GetParam().code);
  EXPECT_EQ(lastErrorCode(), GetParam().code);
  EXPECT_STREQ(lastErrorMessage(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LastErrorMessages,
    ::testing::Values(MessageCase{103, "No data in raw data file."},
                      MessageCase{203, "error re-initting Client."},
                      MessageCase{999, "No this error information."},
                      MessageCase{13, "Fbx format check error."},
                      MessageCase{600, "Bone index error."},
                      MessageCase{24, "'AppDataFolder' or 'WorkingFolder' paramenter is illegal."},
                      MessageCase{700,
                                  "Eable constraint edit failed: Constraint editing callback "
                                  "handle not set.\nPlease set handle befor enable constraint "
                                  "edit function."}));

TEST(LastError, ClearLeavesAnEmptyMessageNotTheTextOfCodeZero) {
  setLastError(500);
  clearLastError();
  EXPECT_EQ(lastErrorCode(), 0);
  EXPECT_STREQ(lastErrorMessage(), "");
}

TEST(LastError, SystemErrorSinceTheClearIsAppended) {
  clearLastError();
  errno = ENOENT;
  setLastError(7);
  EXPECT_EQ(std::string(lastErrorMessage()),
            "Open file failed. System error code: " + std::to_string(ENOENT));
  EXPECT_EQ(lastSystemErrorCode(), static_cast<std::uint32_t>(ENOENT));
}

TEST(LastError, ClearResetsTheSystemErrorSoAnOldFailureIsNotNamed) {
  errno = EACCES;
  clearLastError();
  setLastError(7);
  EXPECT_STREQ(lastErrorMessage(), "Open file failed.");
}

}  // namespace
}  // namespace ck
