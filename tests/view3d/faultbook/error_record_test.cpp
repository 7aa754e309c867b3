/*
 * Checks the last error kept by the shared error record: empty at first, replaced by each set, and
 * gone once the record is released. Releasing the record around each test keeps one test's error
 * from showing up in another, and the next instance() call builds a new one.
 */
#include <gtest/gtest.h>

#include <string>

#include "faultbook/stageplay_common_error_msg.h"

namespace {

using Faultbook::SErrorMsg;
using Faultbook::StageplayCommonErrorMsg;

class ErrorRecord : public ::testing::Test {
 protected:
  void SetUp() override { StageplayCommonErrorMsg::ReleaseIns(); }
  void TearDown() override { StageplayCommonErrorMsg::ReleaseIns(); }
};

TEST_F(ErrorRecord, StartsWithoutAnError) {
  const SErrorMsg error = StageplayCommonErrorMsg::instance()->GetLastErrorMsg();
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(error.text, "");
}

TEST_F(ErrorRecord, KeepsTheLastErrorSet) {
  StageplayCommonErrorMsg& record = *StageplayCommonErrorMsg::instance();
  record.SetLastErrorMsg(SErrorMsg{42, "first"});
  EXPECT_EQ(record.GetLastErrorMsg().code, 42);
  EXPECT_EQ(record.GetLastErrorMsg().text, "first");
  // A text alone clears the code, whatever it was.
  record.SetLastErrorMsg(std::string("File Name: a.cpp\t Line Number: 7\"no model\""));
  EXPECT_EQ(record.GetLastErrorMsg().code, 0);
  EXPECT_EQ(record.GetLastErrorMsg().text, "File Name: a.cpp\t Line Number: 7\"no model\"");
}

TEST_F(ErrorRecord, IsOneObjectUntilReleased) {
  StageplayCommonErrorMsg* record = StageplayCommonErrorMsg::instance();
  EXPECT_EQ(StageplayCommonErrorMsg::instance(), record);
  record->SetLastErrorMsg(std::string("gone with the record"));
  StageplayCommonErrorMsg::ReleaseIns();
  // The text is compared and not the address, since a new record may be allocated where the old
  // one was.
  EXPECT_EQ(StageplayCommonErrorMsg::instance()->GetLastErrorMsg().text, "");
}

}  // namespace
