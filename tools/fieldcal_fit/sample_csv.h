// Sample files: one sample per line as "x, y, z" (commas, or blanks alone, between the values),
// whole numbers within the int16 range, an optional header line first, blank lines skipped.
#ifndef FIELDCAL_FIT_SAMPLE_CSV_H
#define FIELDCAL_FIT_SAMPLE_CSV_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace fieldcal_fit {

struct SampleFile {
  std::vector<std::int16_t> values;  // x, y, z interleaved
  std::size_t errorLine = 0;         // 1-based line of the first bad line; 0 when all is well
  std::string error;                 // what is wrong with it

  bool ok() const { return errorLine == 0; }
};

// Reads samples until the end of the stream or the first bad line.
SampleFile readSampleCsv(std::istream& in);

// Writes a header line "x,y,z" and one line per sample.
void writeSampleCsv(std::ostream& out, const std::vector<std::int16_t>& values);

}  // namespace fieldcal_fit

#endif
