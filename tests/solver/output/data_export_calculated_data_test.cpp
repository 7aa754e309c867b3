/*
 * Tests the text export of calculated frames: six header lines with the forward direction, the
 * bone count, three blanks and the tab-separated column names, then one line per frame. The
 * enabled prop count must be set before Open, because the header written from it fixes the columns
 * for the whole export. Later frames are fitted to that layout whatever their own length, and the
 * tests split the lines at tabs to count columns.
 */
#include "ck/output/data_export_calculated_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/failure_capture.h"
#include "support/temp_folder.h"

namespace {

using ck::DataExportCalculatedData;
using testsupport::readFileText;
using testsupport::TempFolder;

// A separator at the very end adds no empty part, so a line that closes with a tab still gives
// exactly its number of columns.
std::vector<std::string> split(const std::string& line, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, by)) parts.push_back(part);
  return parts;
}

std::vector<std::string> lines(const std::string& text) { return split(text, '\n'); }

class CalculationExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exporter.SetFolder(folder.WithSlash().c_str());
    exporter.SetForwardDirection(Eigen::Vector3f{0.25f, 1.0f, -0.5f});
  }
  // The values of one frame for a count of output bones, contacts as given.
  static std::vector<float> Frame(int bones, float left, float right) {
    // 16 floats per bone and two contacts. Each value is its index times 0.001, so column 945 must
    // read 0.9450; only the contacts at 336 and 337 differ.
    std::vector<float> v(static_cast<std::size_t>(DataExportCalculatedData::ValueCount(bones)));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i) * 0.001f;
    v[336] = left;
    v[337] = right;
    return v;
  }
  std::string Export(int props, const std::vector<std::vector<float>>& frames) {
    exporter.SetEnabledPropCount(props);
    const char* path = exporter.Open("CalculationData_01", 0);
    // ASSERT_NE cannot be used in a function that returns a value, so the null case goes on with
    // an empty path.
    EXPECT_NE(path, nullptr);
    const std::string p = path != nullptr ? path : "";
    for (const auto& f : frames) exporter.PushFloats(f.data(), static_cast<int>(f.size()));
    exporter.Close();
    return readFileText(p);
  }
  testsupport::FailureCapture failures;  // first: it outlives the exporter
  TempFolder folder;
  DataExportCalculatedData exporter;
};

TEST_F(CalculationExportTest, HeaderAndLinesWithoutProps) {
  const auto all = lines(Export(0, {Frame(59, 0.5f, 0.0f)}));
  // Six header lines and one frame.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[0], "Zd:\t0.2500\t1.0000\t-0.5000");
  EXPECT_EQ(all[1], "bones:\t59");
  EXPECT_EQ(all[2], "");
  EXPECT_EQ(all[3], "");
  EXPECT_EQ(all[4], "");
  const auto names = split(all[5], '\t');
  ASSERT_EQ(names.size(), 946u);
  EXPECT_EQ(names[0], "01-X-x");
  EXPECT_EQ(names[6], "01-Q-s");
  // Bones are numbered by their place in the output, from 01, not by bone index. The 21st ends at
  // 21 * 16 - 1 = 335, and the contacts push bone 22 to 338.
  EXPECT_EQ(names[335], "21-W-z");
  EXPECT_EQ(names[336], "contactL");
  EXPECT_EQ(names[337], "contactR");
  EXPECT_EQ(names[338], "22-X-x");
  EXPECT_EQ(names[945], "59-W-z");
  EXPECT_EQ(all[5].back(), '\t');

  const auto values = split(all[6], '\t');
  ASSERT_EQ(values.size(), 946u);
  EXPECT_EQ(all[6].back(), '\t');
  EXPECT_EQ(values[1], "0.0010");
  EXPECT_EQ(values[336], "1") << "contact 0.5 counts as touching";
  EXPECT_EQ(values[337], "0");
  EXPECT_EQ(values[945], "0.9450");
}

// Of the contacts given here only 0 is written as 0; negative numbers and NaN become 1, always
// without decimals.
TEST_F(CalculationExportTest, ContactValues) {
  const float nan = std::nanf("");
  const auto all = lines(Export(0, {Frame(59, 1.0f, nan), Frame(59, 0.0f, -2.0f)}));
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(split(all[6], '\t')[336], "1");
  EXPECT_EQ(split(all[6], '\t')[337], "1") << "not a number counts as touching";
  EXPECT_EQ(split(all[7], '\t')[336], "0");
  EXPECT_EQ(split(all[7], '\t')[337], "1");
}

TEST_F(CalculationExportTest, TwoPropsGive61Bones) {
  const auto all = lines(Export(2, {Frame(61, 0, 0)}));
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[1], "bones:\t61");
  // 61 * 16 + 2 = 978 columns.
  EXPECT_EQ(split(all[5], '\t').size(), 978u);
  EXPECT_EQ(split(all[6], '\t').size(), 978u);
  EXPECT_EQ(split(all[5], '\t')[977], "61-W-z");
}

// A prop switched on or off while the export runs changes the frames' float count: the lines
// keep the layout of the header (padded with zeros or cut), so no line spills into the next.
TEST_F(CalculationExportTest, LayoutChangeDuringTheExportKeepsLinesFramed) {
  // Room for two frames of the header's layout, so the four frames spread over more than one
  // buffer and each must be fitted before it is stored.
  exporter.SetBufferSize(946 * 4 * 2);
  const auto all =
      lines(Export(0, {Frame(59, 1, 1), Frame(61, 1, 1), Frame(58, 1, 1), Frame(59, 0, 1)}));
  ASSERT_EQ(all.size(), 10u);
  for (std::size_t i = 6; i < 10; ++i) EXPECT_EQ(split(all[i], '\t').size(), 946u) << i;
  // The frame with 58 bones has 58 * 16 + 2 = 930 floats, so columns 930 to 945 are filled in.
  EXPECT_EQ(split(all[8], '\t')[945], "0.0000") << "missing values are zero";
  // The frame with 61 bones loses its last 32 floats but keeps the first 946 unchanged.
  EXPECT_EQ(split(all[7], '\t')[945], "0.9450");
}

TEST_F(CalculationExportTest, HugeValuesStayOnTheirLine) {
  // With 39 digits before the point in nearly every column, the line grows to over 40,000
  // characters and must still not be broken or cut.
  std::vector<float> frame(946, 3.0e38f);
  const auto all = lines(Export(0, {frame}));
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(split(all[6], '\t').size(), 946u);
}

}  // namespace
