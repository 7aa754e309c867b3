// Builds raw recordings of the older layouts, field by field as each revision of the library
// stored them, so that the reader can be tested on every layout it accepts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ck/base/vector_math.h"

namespace rawfixture {

struct Avatar {
  Eigen::Vector3f forward{0.0f, 1.0f, 0.0f};
  int boneCount = 167;  // entries of the direction sets as stored
  std::string name = "Actor";
  int mode = 2;
  double root[3] = {0.5, -0.25, 1.0};
  int poseMask = 0;
  int samplesPerBone = 2;      // written when the revision stores counts
  std::vector<int> sensorIds;  // stored ids; bones 0..20 carry 1..21 when empty
  int acceleratorType = 1;
  int frequency = 96;  // of the stored solver parameters
  int props = 0;
  int directionBase = 0;  // entry b of set k is tagged(base + b + 1000 k)
};

struct File {
  bool versionless = false;
  std::uint16_t major = 3, minor = 2, build = 2, revision = 7251;
  double period = 1.0 / 96;  // files that store a frame period
  int avatarCountField = 1;  // the count as written (multi-avatar layouts)
  int headerFrequency = 96;  // revisions that store one in the header
  int recordSize = 38;
  int suitField = 1;  // the suit type word of revisions >= 3958
  std::vector<Avatar> avatars{Avatar{}};
  std::vector<std::uint8_t> data;  // frame records appended after the blocks
};

std::vector<std::uint8_t> build(const File& file);

// A unit vector that stands for a number, so that a reader's placement of direction entries can
// be checked with directions a reader accepts.
Eigen::Vector3f tagged(int tag);

// A 37-byte sensor packet (its CRC is not checked by the reader) plus, for 38-byte records, the
// avatar byte.
std::vector<std::uint8_t> record(int frameId, int sensorId, int avatar, int size = 38);

}  // namespace rawfixture
