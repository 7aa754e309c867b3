/*
 * Checks how the boundary wrappers turn what an export's work throws into a return value and a
 * last-error code. A table pairs each throwing function with its expected code, and one loop sends
 * the rows through the wrapper forms with a failure value, with the code as result, and with no
 * result. The second test uses work that returns normally, to see whether a stored error is
 * cleared before the work starts or kept.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <system_error>

#include "CkLib.h"
#include "ck/api/library_frame.h"

namespace {

using ck::LastError;

// What an export's work may throw and the code it leaves behind.
struct Thrown {
  const char* what;
  void (*raise)();
  int code;
};

const Thrown kThrown[] = {
    {"memory", [] { throw std::bad_alloc(); }, 3},
    {"thread start",
     [] {
       throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
     },
     5},
    {"other system error",
     [] { throw std::system_error(std::make_error_code(std::errc::permission_denied)); }, 3},
    {"anything else", [] { throw 42; }, 3},
};

TEST(ExportBoundary, AnExceptionBecomesItsCodeAndTheFailureValue) {
  for (const Thrown& t : kThrown) {
    SCOPED_TRACE(t.what);
    // The lambda's 0 is never reached, so -1 can come only from the failure argument.
    EXPECT_EQ(ck::atBoundary<int>(-1,
                                  [&]() -> int {
                                    t.raise();
                                    return 0;
                                  }),
              -1);
    EXPECT_EQ(CkGetLastErrorCode(), t.code);
    EXPECT_EQ(ck::atBoundaryWithCode([&]() -> int {
                t.raise();
                return 0;
              }),
              t.code);
    EXPECT_EQ(CkGetLastErrorCode(), t.code);
    // Without this the void form could pass on the code left by the call before it.
    ck::clearLastError();
    ck::atBoundary([&] { t.raise(); });
    EXPECT_EQ(CkGetLastErrorCode(), t.code);
  }
}

TEST(ExportBoundary, TheWorkStartsWithTheErrorClearedOrKept) {
  ck::setLastError(ck::kErrAvatarIndex);
  EXPECT_EQ(ck::atBoundary<int>(0, [] { return ck::lastErrorCode(); }), 0);
  ck::setLastError(ck::kErrAvatarIndex);
  // The extra parentheses keep the macro from splitting its argument at the template's comma.
  EXPECT_EQ((ck::atBoundary<int, LastError::kKept>(0, [] { return ck::lastErrorCode(); })), 500);
  ck::atBoundary<LastError::kKept>([] {});
  EXPECT_EQ(CkGetLastErrorCode(), 500);
  ck::atBoundary([] {});
  EXPECT_EQ(CkGetLastErrorCode(), 0);
  // The work's own result and error go out untouched.
  EXPECT_EQ(ck::atBoundaryWithCode([] { return ck::setLastError(ck::kErrFrameIndex); }), 701);
  EXPECT_EQ(CkGetLastErrorCode(), 701);
}

}  // namespace
