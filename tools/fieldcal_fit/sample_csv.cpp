/*
 * Reads and writes samples as text lines. Reading splits each line into views of its three fields,
 * converts them to int16 with a reason for any failure, and appends the sample to one interleaved
 * vector. The first bad line ends the reading and is returned with its number.
 */
#include "fieldcal_fit/sample_csv.h"

#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <string_view>

#include "fieldcal_fit/number_text.h"

namespace fieldcal_fit {

namespace {

// The fields of a line: split at commas, or at blanks when it has no comma.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  if (line.find(',') != std::string_view::npos) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      // For the last field `comma` is npos, and substr cuts the oversized length at the end of the
      // line. "1,2," gives three fields, the last one empty.
      fields.push_back(trimmed(line.substr(start, comma - start)));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  } else {
    constexpr std::string_view kBlanks = " \t\r";
    std::size_t start = line.find_first_not_of(kBlanks);
    while (start != std::string_view::npos) {
      const std::size_t end = line.find_first_of(kBlanks, start);
      fields.push_back(line.substr(start, end - start));
      // When the last field ran to the end of the line, `end` is npos; searching from there finds
      // nothing and ends the loop.
      start = line.find_first_not_of(kBlanks, end);
    }
  }
  return fields;
}

// One value of a sample; the error text when it is not one.
std::string parseValue(std::string_view field, std::int16_t& value) {
  double number = 0;
  if (!parseNumber(field, number)) return "\"" + std::string(field) + "\" is not a number";
  if (!std::isfinite(number)) return "\"" + std::string(field) + "\" is not a finite number";
  if (number != std::floor(number)) return "\"" + std::string(field) + "\" is not a whole number";
  // Must come before the cast, which is undefined for a double outside the int16 range; 32767
  // passes and 32768 is refused.
  if (number < std::numeric_limits<std::int16_t>::min() ||
      number > std::numeric_limits<std::int16_t>::max()) {
    return "\"" + std::string(field) + "\" is outside the int16 range -32768 to 32767";
  }
  value = static_cast<std::int16_t>(number);
  return {};
}

// One numeric field is enough to make the line data, so "1,y,z" is reported as a bad sample
// instead of being skipped.
bool looksLikeHeader(const std::vector<std::string_view>& fields) {
  double number = 0;
  for (std::string_view field : fields) {
    if (parseNumber(field, number)) return false;
  }
  return true;
}

}  // namespace

SampleFile readSampleCsv(std::istream& in) {
  SampleFile file;
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (trimmed(line).empty()) continue;
    const std::vector<std::string_view> fields = fieldsOf(line);
    // `number` counts blank lines too, so a header is accepted on the very first line only.
    if (number == 1 && looksLikeHeader(fields)) continue;
    const auto fail = [&](std::string why) {
      file.errorLine = number;
      file.error = std::move(why);
      return file;
    };
    if (fields.size() != 3) {
      return fail("expected three numbers x, y, z, found " + std::to_string(fields.size()) +
                  " fields");
    }
    std::int16_t xyz[3];
    for (int axis = 0; axis < 3; ++axis) {
      std::string why = parseValue(fields[static_cast<std::size_t>(axis)], xyz[axis]);
      if (!why.empty()) return fail(std::move(why));
    }
    // Appended only once all three values have parsed, so the vector's size stays a multiple of
    // three.
    file.values.insert(file.values.end(), xyz, xyz + 3);
  }
  return file;
}

void writeSampleCsv(std::ostream& out, const std::vector<std::int16_t>& values) {
  out << "x,y,z\n";
  // Writing the bound as i + 2 avoids unsigned underflow for an empty vector and leaves out an
  // incomplete last sample: 7 values give two lines.
  for (std::size_t i = 0; i + 2 < values.size(); i += 3) {
    out << values[i] << ',' << values[i + 1] << ',' << values[i + 2] << '\n';
  }
}

}  // namespace fieldcal_fit
