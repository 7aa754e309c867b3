// Sample files: what is read, and which lines are refused with what message.
#include "fieldcal_fit/sample_csv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using fieldcal_fit::readSampleCsv;

fieldcal_fit::SampleFile read(const std::string& text) {
  std::istringstream in(text);
  return readSampleCsv(in);
}

TEST(SampleCsv, ReadsSamplesWithOrWithoutAHeader) {
  struct Case {
    const char* text;
    std::vector<std::int16_t> values;
  };
  // Commas, semicolons, blanks and tabs all separate fields, and empty lines and CR LF endings are
  // passed over. A number may be written as 9.0 or 1e2 as long as its value is whole. Both ends of
  // int16 are accepted. An empty text is no error here; it just holds no values.
  const Case cases[] = {
      {"x,y,z\n1,2,3\n-4,5,-6\n", {1, 2, 3, -4, 5, -6}},
      {"1,2,3\n-4,5,-6", {1, 2, 3, -4, 5, -6}},
      {"mx; my; mz\n 1 , 2 ,3 \r\n\n-32768,32767,+0\r\n", {1, 2, 3, -32768, 32767, 0}},
      {"1 2 3\n4\t5  6\n", {1, 2, 3, 4, 5, 6}},
      {"7,8,9.0\n1e2,-2E1,0\n", {7, 8, 9, 100, -20, 0}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const fieldcal_fit::SampleFile file = read(c.text);
    EXPECT_TRUE(file.ok()) << c.text << ": " << file.error;
    EXPECT_EQ(file.values, c.values) << c.text;
  }
}

TEST(SampleCsv, NamesTheFirstBadLine) {
  struct Case {
    const char* text;
    std::size_t line;
    const char* error;
  };
  const Case cases[] = {
      {"x,y,z\n1,2,3\n1,2\n", 3, "expected three numbers x, y, z, found 2 fields"},
      {"1,2,3\n\n4,5,6,7\n", 3, "found 4 fields"},
      {"1,2,3\nnan,0,0\n", 2, "\"nan\" is not a finite number"},
      {"nan,nan,nan\n", 1, "\"nan\" is not a finite number"},
      {"1,2,3\n1,inf,3\n", 2, "\"inf\" is not a finite number"},
      {"1,2,3\n1,2,40000\n", 2, "\"40000\" is outside the int16 range"},
      {"1,2,-32769\n", 1, "outside the int16 range"},
      {"1,2,3\n1.5,2,3\n", 2, "\"1.5\" is not a whole number"},
      {"1,2,3\nx,y,z\n", 2, "\"x\" is not a number"},
      {"x,1,2\n", 1, "\"x\" is not a number"},
      {"1,,3\n", 1, "\"\" is not a number"},
  };
  for (const Case& c : cases) {
    const fieldcal_fit::SampleFile file = read(c.text);
    EXPECT_EQ(file.errorLine, c.line) << c.text;
    EXPECT_NE(file.error.find(c.error), std::string::npos) << c.text << ": " << file.error;
  }
}

TEST(SampleCsv, WritesWhatItReads) {
  // Includes both int16 limits, which must survive being written and read again.
  const std::vector<std::int16_t> values = {1, -2, 3, 32767, -32768, 0};
  std::ostringstream out;
  fieldcal_fit::writeSampleCsv(out, values);
  EXPECT_EQ(out.str(), "x,y,z\n1,-2,3\n32767,-32768,0\n");
  EXPECT_EQ(read(out.str()).values, values);
}

}  // namespace
