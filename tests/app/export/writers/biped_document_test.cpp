// The biped document that the export builds straight from the library's text writes the same bytes
// as the conversion's text read back, which the export wrote before: every rotation order, values
// of every size and sign, and words that are no plain numbers in kept and in computed columns.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/biped_conversion.h"
#include "fixtures/biped_roads.h"
#include "fixtures/library_layout.h"
#include "support/temp_folder.h"

namespace {

using exporttest::LibraryFile;

// Frames of random values of the sizes joints take, and of the edges: zeros of both signs, the
// upper arms' Z at 90 and -90 (their turn gives zero), tiny and large numbers.
LibraryFile valuesOfEverySize(int rotationOrder) {
  LibraryFile file;
  file.rotationOrder = rotationOrder;
  std::mt19937 random(20261218u + static_cast<unsigned>(rotationOrder));
  std::uniform_real_distribution<float> angles(-360.0f, 360.0f);
  std::uniform_real_distribution<float> small(-0.001f, 0.001f);
  const float edges[] = {0.0f,   -0.0f,       90.0f,       -90.0f,      1e-7f,
                         -4e-7f, 123456.789f, -9876543.0f, 16777217.0f, 0.0000005f};
  for (int f = 0; f < 40; ++f) {
    std::vector<float> frame;
    for (int c = 0; c < exporttest::kLibraryLineValues; ++c) {
      const int kind = (c * 7 + f) % 5;
      if (kind == 0) {
        frame.push_back(edges[static_cast<std::size_t>(c + f) % std::size(edges)]);
      } else if (kind == 1) {
        frame.push_back(small(random));
      } else {
        frame.push_back(angles(random));
      }
    }
    file.frames.push_back(frame);
  }
  return file;
}

// The text with the word at column 'column' of frame line 'frame' replaced.
std::string withWord(std::string text, int frame, int column, const std::string& word) {
  std::size_t at = text.find("Frame Time:");
  at = text.find('\n', at) + 1;
  for (int f = 0; f < frame; ++f) at = text.find('\n', at) + 1;
  for (int c = 0; c < column; ++c) at = text.find(' ', at) + 1;
  const std::size_t end = text.find(' ', at);
  return text.replace(at, end - at, word);
}

TEST(BipedDocument, BuiltStraightItWritesTheBytesOfTheConversionsTextReadBack) {
  testsupport::TempFolder folder("biped-document");
  // Columns 45 + z and 114 + z turn the upper arms; 48 to 110 and 117 to 179 are the forearm
  // sections, some of their columns rewritten; 10 is kept as it stands.
  const std::string base = exporttest::libraryText(valuesOfEverySize(1));
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"order 0", exporttest::libraryText(valuesOfEverySize(0))},
      {"order 1", base},
      {"order 2", exporttest::libraryText(valuesOfEverySize(2))},
      {"order 3", exporttest::libraryText(valuesOfEverySize(3))},
      {"order 4", exporttest::libraryText(valuesOfEverySize(4))},
      {"order 5", exporttest::libraryText(valuesOfEverySize(5))},
      {"no number in a kept column", withWord(base, 3, 10, "abc")},
      {"no number in a computed column", withWord(base, 4, 47, "abc")},
      {"no number in a negated column", withWord(base, 5, 48, "x1")},
      {"a plus sign", withWord(base, 6, 10, "+1.5")},
      {"an exponent", withWord(base, 7, 49, "1e2")},
      {"a bare minus zero", withWord(base, 8, 11, "-0")},
      {"not a number", withWord(base, 9, 12, "nan")},
      {"a point without decimals", withWord(base, 10, 13, "12.")},
      {"decimals without digits before", withWord(base, 11, 14, ".5")},
      {"a float midpoint", withWord(base, 12, 15, "16777217.0")},
      {"sixteen digits", withWord(base, 13, 16, "1234567.890123456")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(bipedInputFault(c.text), "");
    const std::string throughText = exporttest::bipedBytesThroughText(c.text, folder.Path());
    ASSERT_GT(throughText.size(), 1000u) << throughText;
    EXPECT_TRUE(throughText == exporttest::bipedBytesStraight(c.text, folder.Path()));
  }
}

TEST(BipedDocument, CarriageReturnsAndEmptyLinesAmongTheFramesReadAsInTheText) {
  testsupport::TempFolder folder("biped-document");
  std::string text = exporttest::libraryText(valuesOfEverySize(4));
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const std::size_t frames = text.find('\n', text.find("Frame Time:")) + 1;
  text.insert(text.find('\n', frames) + 1, "\n  \t\n");
  for (const std::string& input : {crlf, text}) {
    ASSERT_EQ(bipedInputFault(input), "");
    const std::string throughText = exporttest::bipedBytesThroughText(input, folder.Path());
    ASSERT_GT(throughText.size(), 1000u) << throughText;
    EXPECT_TRUE(throughText == exporttest::bipedBytesStraight(input, folder.Path()));
  }
}

// A long text is checked in parts side by side; the frame line a fault names still counts from
// the first frame line of the text.
TEST(BipedDocument, AShortLineDeepInALongTextIsNamedByItsFrame) {
  LibraryFile file = valuesOfEverySize(2);
  while (file.frames.size() < 4000) file.frames.push_back(file.frames[file.frames.size() % 40]);
  const std::string whole = exporttest::libraryText(file);
  for (const std::size_t frame : {std::size_t{0}, std::size_t{1999}, std::size_t{3999}}) {
    SCOPED_TRACE(frame);
    std::string text = whole;
    std::size_t at = text.find('\n', text.find("Frame Time:")) + 1;
    for (std::size_t f = 0; f < frame; ++f) at = text.find('\n', at) + 1;
    text.erase(at, text.find(' ', at) + 1 - at);
    EXPECT_EQ(bipedInputFault(text),
              "frame line " + std::to_string(frame) + " holds 179 values instead of 180");
  }
  EXPECT_EQ(bipedInputFault(whole), "");
}

}  // namespace
