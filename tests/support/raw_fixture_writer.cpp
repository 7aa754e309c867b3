/*
 * Writes a raw recording in the layout its version words select. build stores the header, then one
 * block per avatar, then the caller's frame records unchanged. wordsOf supplies the words that
 * both build and block test, so header and blocks follow the same revision. The fields have no
 * tags: their order and presence alone define the layout.
 */
#include "support/raw_fixture_writer.h"

#include <cmath>
#include <cstring>

#include "CkLib/ck_solver.h"
#include "ck/output/raw_file_format.h"
#include "ck/solving/kalman_params.h"

namespace rawfixture {
namespace {

struct Words {
  int M, m, R;
  bool isNew;
};

// A period of 1/96 has the bytes 55 55 55 55 55 55 85 3F, so M and m become 21845 and R 16261.
// isNew stays false whatever the period is, which leaves only the direction sets in the block.
Words wordsOf(const File& f) {
  if (!f.versionless) return {f.major, f.minor, f.revision, f.major < 100};
  // Files without a version are tested on the bytes of their frame period.
  std::uint8_t bytes[8];
  std::memcpy(bytes, &f.period, 8);
  auto word = [&](int i) { return bytes[2 * i] | (bytes[2 * i + 1] << 8); };
  return {word(0), word(1), word(3), false};
}

void block(ck::ByteWriter& out, const Avatar& a, const Words& w, bool versionless) {
  const int R = w.R;
  if (w.isNew && R >= 701) out.Vec(a.forward);
  if (!versionless) out.I32(a.boneCount);
  // Versionless files store no count, so 23 entries are implied and boneCount is ignored.
  const int n = versionless ? 23 : a.boneCount;
  if (w.isNew && R > 4444) {
    // The field is always 32 bytes: shorter names are padded with zeros, longer ones are cut and
    // then have no terminator.
    char name[32] = {};
    std::strncpy(name, a.name.c_str(), sizeof name);
    out.Bytes(name, sizeof name);
    out.I32(a.mode);
    for (double v : a.root) out.F64(v);
    out.I32(a.poseMask);
    const bool counts = R > 5218;
    // Up to revision 5218 no count is stored, and samplesPerBone gives way to a fixed 100.
    const int samples = counts ? a.samplesPerBone : 100;
    for (int pose = 0; pose < 4; ++pose) {
      if ((a.poseMask & (1 << pose)) == 0) continue;
      for (int b = 0; b < n; ++b) {
        if (counts) out.I32(samples);
        for (int s = 0; s < samples; ++s) {
          // Each number shows its place: pose 1, bone 2, sample 1, k 3 gives 1005.01.
          for (int k = 0; k < 4; ++k) out.F32(static_cast<float>(pose * 1000 + b + s * 0.01 + k));
        }
        // Poses 2 and 3 have no vector list. A mask of 5 writes both lists for pose 0, but only
        // the four-float samples for pose 2.
        if (pose >= 2) continue;
        if (counts) out.I32(samples);
        for (int s = 0; s < samples; ++s)
          out.Vec(Eigen::Vector3f{static_cast<float>(b), 0, static_cast<float>(s)});
      }
    }
  }
  if (w.isNew && R > 4444) {
    if (R >= 5129 && w.m > 0) {
      for (int i = 0; i < 12; ++i) out.F32(0.1f * static_cast<float>(i + 1));
    } else {
      for (int i = 0; i < 42; ++i) {
        out.F32(0.01f * static_cast<float>(i + 1));
        out.I32(0);
      }
    }
  }
  for (int set = 0; set < 3; ++set) {
    for (int b = 0; b < n; ++b) out.Vec(tagged(a.directionBase + b + 1000 * set));
  }
  // The id and accelerator lists can be longer than the direction sets: revision 7251 with a
  // boneCount of 23 stores 3 x 23 directions but 167 ids.
  const int n2 = (R > 4658 && w.m > 0) ? 167 : n;
  if (w.isNew && R >= 2608) {
    for (int b = 0; b < n2; ++b) {
      int id = 0;
      if (a.sensorIds.empty()) {
        id = b <= 20 ? b + 1 : 0;
      } else if (b < static_cast<int>(a.sensorIds.size())) {
        // Bones past the end of a shorter list are stored with id 0.
        id = a.sensorIds[static_cast<std::size_t>(b)];
      }
      out.I32(id);
    }
  }
  if (w.isNew && R > 5639) {
    for (int b = 0; b < n2; ++b) out.I32(a.acceleratorType);
  }
  if (w.isNew && R > 5977) {
    // The struct's memory goes out as it is, so a change to KalmanParams changes the file. The
    // period is derived from the frequency to keep the two consistent; the frequency must not be
    // 0.
    KalmanParams params = ck::defaultKalmanParams();
    params.frequency = a.frequency;
    params.framePeriod = 1.0f / static_cast<float>(a.frequency);
    out.Bytes(&params, sizeof params);
  }
  if (w.isNew && R >= 6633 && R != 6689) {
    // Small finite numbers in every double and float of the record.
    std::vector<std::uint8_t> state(CK_INTEGRAL_STATE_SIZE, 0x3A);
    out.Bytes(state.data(), state.size());
  }
  if (w.isNew && R >= 6744) {
    out.I32(a.props);
    for (int k = 0; k < a.props; ++k) {
      out.I32(30 + k);  // sensor id
      out.I32(10);      // parent bone
      char name[32] = {};
      std::snprintf(name, sizeof name, "Prop%d", k);
      out.Bytes(name, sizeof name);
      for (int i = 0; i < 12; ++i) out.F32(static_cast<float>(k * 100 + i));
    }
  }
  // Hand 1 starts its tagged runs at 600 and 800. The -9 vectors are not of unit length, so a
  // reader that is off by an entry shows up.
  if (w.isNew && ((R >= 3802 && R <= 4374) || R == 4391)) {
    for (int hand = 0; hand < 2; ++hand) {
      out.I32(0);
      for (int i = 0; i < 4; ++i) out.Vec(Eigen::Vector3f{-9, -9, -9});
      for (int e = 0; e < 19; ++e) out.Vec(tagged(500 + hand * 100 + e));
      for (int i = 0; i < 2; ++i) out.Vec(Eigen::Vector3f{-9, -9, -9});
      for (int e = 0; e < 19; ++e) out.Vec(tagged(700 + hand * 100 + e));
    }
  }
}

}  // namespace

std::vector<std::uint8_t> build(const File& f) {
  std::vector<std::uint8_t> bytes;
  ck::ByteWriter out(bytes);
  const Words w = wordsOf(f);
  const int R = w.R;
  out.Bytes("RAW", 3);
  if (!f.versionless) {
    out.U16(f.major);
    out.U16(f.minor);
    out.U16(f.build);
    out.U16(f.revision);
  }
  if (f.versionless || w.M >= 100 || R <= 4444) {
    out.F64(f.period);
  } else {
    const ck::RawRecordTimeBytes time = ck::makeRawRecordTime(2017, 3, 5, 10, 7, 3, 996);
    out.Bytes(time.bytes, 8);
    // The count is written as given and may differ from the number of blocks, which follows
    // f.avatars.
    out.I32(f.avatarCountField);
    if (R < 5977) out.I32(f.headerFrequency);
  }
  out.I32(f.recordSize);
  // Revision 3700 adds only the count here, 4000 the suit word and then the count, and 7251 only
  // the suit word, its count having been written before the record size.
  const bool single = f.versionless || R < 3510 || R == 3578 || R == 3583 || R == 3606;
  if (!single) {
    if (R != 3551 && R >= 3958) out.I32(f.suitField);
    if (R <= 4444) out.I32(f.avatarCountField);
  }
  for (const Avatar& a : f.avatars) block(out, a, w, f.versionless);
  out.Bytes(f.data.data(), f.data.size());
  return bytes;
}

// Steps of 0.001 rad keep tags apart until a full turn, at about 6283.
Eigen::Vector3f tagged(int tag) {
  const double angle = 0.001 * tag;
  return Eigen::Vector3f{static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)),
                         0};
}

// The size must be at least 37, because the end byte at 36 is written unconditionally. Ids keep
// their low eight bits: frame 300 is stored as 44.
std::vector<std::uint8_t> record(int frameId, int sensorId, int avatar, int size) {
  std::vector<std::uint8_t> r(static_cast<std::size_t>(size), 0);
  r[0] = 0xFD;
  r[1] = 9;
  r[2] = static_cast<std::uint8_t>(frameId);
  r[3] = static_cast<std::uint8_t>(sensorId);
  r[36] = 0xFE;
  if (size > 37) r[37] = static_cast<std::uint8_t>(avatar);
  return r;
}

}  // namespace rawfixture
