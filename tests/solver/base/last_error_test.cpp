/*
 * Checks the library's record of its last error: a code, its text and the system error (errno)
 * noted with it. clearLastError comes before the operation whose failure should be named, because
 * a system error set after it is appended to the text. A Status takes its system error when it is
 * created and can be recorded later. Failures passed to reportFailure go to a replaceable sink
 * instead.
 */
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
  // Without the clear, an errno left by earlier code could be appended and break the exact match.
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
  // The message must be empty here, not whatever the table holds for code 0.
  clearLastError();
  EXPECT_EQ(lastErrorCode(), 0);
  EXPECT_STREQ(lastErrorMessage(), "");
}

TEST(LastError, SystemErrorSinceTheClearIsAppended) {
  clearLastError();
  // Set after the clear on purpose; the test below swaps the two steps and gets the plain text.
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

TEST(LastError, AStatusCarriesTheSystemErrorOfWhereItFailed) {
  clearLastError();
  errno = ENOENT;
  // The failure notes ENOENT here, which is why the EACCES set next does not reach the message.
  const Status failed = Status::Failure(kErrOpenFile);
  errno = EACCES;  // later system calls do not change what the failure names
  EXPECT_EQ(setLastError(failed), kErrOpenFile);
  EXPECT_EQ(std::string(lastErrorMessage()),
            "Open file failed. System error code: " + std::to_string(ENOENT));
  EXPECT_EQ(lastSystemErrorCode(), static_cast<std::uint32_t>(ENOENT));
}

TEST(LastError, ASuccessfulStatusRecordsNothing) {
  setLastError(500);
  // Returns the status's own code, 0, while the recorded 500 stays.
  EXPECT_EQ(setLastError(Status()), 0);
  EXPECT_EQ(lastErrorCode(), 500);
  EXPECT_TRUE(Status().Ok());
  EXPECT_FALSE(Status::Failure(kErrOpenFcd).Ok());
}

// The sink receives nothing but the status, so it needs a global to hand the code back to the
// test.
int g_reported = 0;
void keepReported(const Status& status) { g_reported = status.Code(); }

TEST(LastError, ReportedFailuresGoToTheInstalledSinkOnly) {
  g_reported = 0;
  // The sink outlives this test, so the earlier one is kept and put back at the end.
  const FailureSink previous = setFailureSink(nullptr);
  reportFailure(Status::Failure(kErrThreadStart));  // dropped: no sink
  setFailureSink(keepReported);
  // A sink is installed by now, so a zero here shows that the success was filtered out, and also
  // that the dropped failure was not delivered late.
  reportFailure(Status());
  EXPECT_EQ(g_reported, 0) << "a success is no failure";
  reportFailure(Status::Failure(kErrThreadStart));
  EXPECT_EQ(g_reported, kErrThreadStart);
  EXPECT_EQ(setFailureSink(previous), keepReported);
}

}  // namespace
}  // namespace ck
