/*
 * Reads one avatar's setup from a recording, field by field in stored order. The Layout decides
 * for each step whether the field is in the bytes or gets a default, and each step must consume
 * exactly what the writer stored, or all later fields shift. Values are checked against limits as
 * they are read, and a failed check ends the block with an error code and a partly filled record.
 * Sensor ids are then translated to the current numbering, and avatarInfoOf copies a finished
 * record into the summary struct.
 */
#include "raw_avatar_block.h"

#include <array>
#include <cstring>

#include "ck/base/bone_topology.h"
#include "ck/base/error_code.h"
#include "ck/base/record_bytes.h"
#include "ck/output/raw_file_format.h"

namespace ck {

using namespace rawlayout;

namespace {

constexpr int kOk = 0;
constexpr int kLayoutCount = 3;  // direction sets A, B, C
constexpr int kFingerEntries = 19;
constexpr int kSensorIdLimit = 255;
constexpr int kMaxAcceleratorType = 3;  // 3: a scale of no known type
constexpr int kMaxCombinationMode = AvatarSetupRecord::kNoCombinationMode;
constexpr int kPoseMaskBits = 0xF;

// One hand's thumb and finger bones without their tips.
std::array<int, kFingerEntries> fingerBones(int first) {
  // The right hand's span is applied from either hand's first finger, so both hands must number
  // their bones alike. The span may hold at most kFingerEntries bones that are not tips, since the
  // array is filled without a bounds check.
  std::array<int, kFingerEntries> bones{};
  int n = 0;
  for (int b = first; b <= first + kRightHandLastFinger - kRightHandFirstFinger; ++b) {
    if (isFingerTip(b)) continue;
    bones[static_cast<std::size_t>(n++)] = b;
  }
  return bones;
}

// Only poses whose bit is set in poseMask have bytes in the file: a mask of 5 reads poses 0 and 2.
// r.poseMask must therefore be set before the call. For each bone the quaternion samples come
// first, then the vector samples if the pose has any.
int readPoseSamples(ByteReader& c, const Layout& l, int boneCount, AvatarSetupRecord& r) {
  const bool countsStored = l.sampleCounts();
  for (int pose = 0; pose < AvatarSetupRecord::kPoseCount; ++pose) {
    if ((r.poseMask & (1 << pose)) == 0) continue;
    const int limit = pose < 2 ? kRawMaxSamplesStanding : kRawMaxSamplesBent;
    auto& quaternions = *r.QuaternionSamples(pose);
    auto* vectors = r.VectorSamples(pose);
    for (int bone = 0; bone < boneCount; ++bone) {
      // Layouts without stored counts hold this fixed number of samples for each bone.
      std::int32_t count = kRawMaxSamplesStanding;
      if (countsStored && !c.I32(count)) return kErrReadData;
      if (count < 0 || count > limit) return kErrNotRawFile;
      // Four floats of 4 bytes per sample. Checking the room before the resize keeps a false count
      // from allocating memory for data that is not there, and lets the reads below go unchecked.
      if (!c.Has(static_cast<std::size_t>(count) * 16)) return kErrReadData;
      auto& list = quaternions[static_cast<std::size_t>(bone)];
      list.resize(static_cast<std::size_t>(count));
      for (QuaternionSample& s : list) {
        for (float& v : s) c.F32(v);
        if (!plausibleNumbers(s.data(), s.size())) return kErrNotRawFile;
      }
      // Some poses have no vector list; their next bone follows directly.
      if (vectors == nullptr) continue;
      count = kRawMaxSamplesStanding;
      if (countsStored && !c.I32(count)) return kErrReadData;
      if (count < 0 || count > limit) return kErrNotRawFile;
      // Three floats of 4 bytes per vector, checked ahead for the same reason as the quaternions.
      if (!c.Has(static_cast<std::size_t>(count) * 12)) return kErrReadData;
      auto& vectorList = (*vectors)[static_cast<std::size_t>(bone)];
      vectorList.resize(static_cast<std::size_t>(count));
      for (Eigen::Vector3f& v : vectorList) {
        c.Vec(v);
        if (!plausibleAcceleration(v)) return kErrNotRawFile;
      }
    }
  }
  return kOk;
}

// Runs after all ids of the block are read. The order inside matters as well: the renumbering loop
// rewrites each id that is not zero, so the fixed slots and hand ids have to be set after it.
void correctReadSensorIds(const Layout& l, AvatarSetupRecord& r) {
  const int R = l.revision;
  auto& ids = r.sensorIds;
  if (!l.oldSensorNumbering()) {
    ids[16] = 0;
    ids[17] = 0;
  } else {
    for (int b = 0; b < kBoneCount; ++b) {
      if (ids[static_cast<std::size_t>(b)] == 0) continue;
      // The stored number only tells that a sensor is present; the new id comes from the bone
      // index. Bone 0 gets 1, bone 15 gets 16, bone 18 gets 17 and bone 19 gets 20, while 16 and
      // 17 carry none.
      ids[static_cast<std::size_t>(b)] = (b == 16 || b == 17) ? 0 : (b == 18 ? 17 : b + 1);
    }
  }
  if (isOneOf(R, kPropSlotRevisions)) ids[160] = 18;
  if (R <= kAllBonesAfter && l.suitType == 1 && R != kHandIdsKept) {
    // Pairs of bone index and sensor id: bone 26 gets id 36. They are assigned whatever the file
    // stored for these bones, even a zero.
    static constexpr int kHandIds[][2] = {{26, 36}, {27, 37}, {31, 40}, {36, 44},
                                          {41, 39}, {46, 43}, {57, 68}, {58, 69},
                                          {62, 72}, {67, 76}, {72, 71}, {77, 75}};
    for (const auto& pair : kHandIds) ids[static_cast<std::size_t>(pair[0])] = pair[1];
  }
}

}  // namespace

// The steps follow the file's byte order and cannot be rearranged. Some later steps also depend on
// values from earlier ones: the pose mask selects the samples, and n sets the length of the sets
// and tables.
int readAvatarBlock(ByteReader& c, const Layout& l, AvatarSetupRecord& r) {
  // 1. Body forward direction.
  if (l.bodyForward()) {
    if (!c.Vec(r.bodyForward)) return kErrReadData;
    if (!plausibleUnitVector(r.bodyForward)) return kErrNotRawFile;
  } else {
    r.bodyForward = Eigen::Vector3f{-1, 0, 0};
  }
  // 2. Entries of the direction sets.
  std::int32_t n = 23;
  // Layouts without a version store no count and have 23 entries.
  if (l.versioned() && !c.I32(n)) return kErrReadData;
  if (n < 0 || n > kBoneCount) return kErrNotRawFile;
  // Taken before step 5 may raise n, so boneCount stays the number of entries in the direction
  // sets.
  r.boneCount = n;
  // 3. Name, mode, root, calibration samples, then body dimensions or the older segment lengths.
  // Files before these stored neither: the default dimensions apply.
  if (l.setupAndSamples()) {
    if (!c.Bytes(r.name, sizeof r.name)) return kErrReadData;
    // The stored name may fill the whole field, so the last byte is forced to zero to end the
    // string.
    r.name[sizeof r.name - 1] = '\0';
    std::int32_t mode = 0;
    double root[3] = {};
    std::int32_t mask = 0;
    if (!c.I32(mode) || !c.F64(root[0]) || !c.F64(root[1]) || !c.F64(root[2]) || !c.I32(mask)) {
      return kErrReadData;
    }
    // A mask bit outside the low four fails the block: 0x0F passes, 0x10 does not.
    if (mode < 0 || mode > kMaxCombinationMode || (mask & ~kPoseMaskBits) != 0 ||
        !plausibleNumber(root[0]) || !plausibleNumber(root[1]) || !plausibleNumber(root[2])) {
      return kErrNotRawFile;
    }
    r.combinationMode = mode;
    // Stored as doubles but kept as floats, so the plausibility test above runs on the full stored
    // value.
    r.rootPosition = Eigen::Vector3f{static_cast<float>(root[0]), static_cast<float>(root[1]),
                                     static_cast<float>(root[2])};
    r.poseMask = mask;
    // The samples have no overall length in the file, so a failure here leaves the position of the
    // next field unknown and the block has to end.
    const int result = readPoseSamples(c, l, n, r);
    if (result != kOk) return result;
    if (l.bodyDimensions()) {
      if (!readRecord(c, r.bodyDimensions)) return kErrReadData;
      if (!plausibleBodyDimensions(r.bodyDimensions)) return kErrNotRawFile;
    } else {
      // Each length is stored in 8 bytes of which the first 4 hold the value.
      for (auto* lengths : {&r.segmentLengthsA, &r.segmentLengthsB}) {
        for (float& v : *lengths) {
          if (!c.F32(v) || !c.Skip(4)) return kErrReadData;
          // Written as a negated range so that NaN, which fails every comparison, is rejected too.
          if (!(v >= 0.0f && v <= kMaxBodyDimension)) return kErrNotRawFile;
        }
      }
    }
  }
  // 4. Direction sets A, B, C.
  if (!c.Has(static_cast<std::size_t>(n) * 12 * kLayoutCount)) return kErrReadData;
  // The room for all three sets was checked at once (23 entries need 23 * 12 * 3 = 828 bytes), so
  // these reads need no test of their own.
  for (auto* set : {&r.directionsA, &r.directionsB, &r.directionsC}) {
    for (int b = 0; b < n; ++b) c.Vec((*set)[static_cast<std::size_t>(b)]);
  }
  for (int b = 0; b < n; ++b) {
    const auto i = static_cast<std::size_t>(b);
    // Set C is held to the limits of an acceleration, A and B to those of a direction.
    if (!plausibleDirection(r.directionsA[i]) || !plausibleDirection(r.directionsB[i]) ||
        !plausibleAcceleration(r.directionsC[i])) {
      return kErrNotRawFile;
    }
  }
  // 5. Newer files store all 167 bones from here on.
  if (l.allBonesAfterDirections()) n = kBoneCount;
  // 6. Sensor ids.
  if (l.sensorIds()) {
    // With n raised in step 5 the table covers all bones; otherwise it is as long as the direction
    // sets.
    for (int b = 0; b < n; ++b) {
      std::int32_t id = 0;
      if (!c.I32(id)) return kErrReadData;
      if (id < 0 || id > kSensorIdLimit) return kErrNotRawFile;
      r.sensorIds[static_cast<std::size_t>(b)] = id;
    }
    correctReadSensorIds(l, r);
  } else {
    // Default binding: bones 0 to 15 get ids 1 to 16 and bone 18 gets 17, the same result as the
    // old numbering above.
    for (int b = 0; b < 16; ++b) r.sensorIds[static_cast<std::size_t>(b)] = b + 1;
    r.sensorIds[18] = 17;
  }
  // 7. Accelerator types.
  if (l.acceleratorTypes()) {
    for (int b = 0; b < n; ++b) {
      std::int32_t type = 0;
      if (!c.I32(type)) return kErrReadData;
      if (type < 0 || type > kMaxAcceleratorType) return kErrNotRawFile;
      r.acceleratorTypes[static_cast<std::size_t>(b)] = type;
    }
  } else {
    // Type 1 for any suit type other than 0, except for the one revision whose default is 0.
    r.acceleratorTypes.fill(l.suitType != 0 && l.revision != kNoAcceleratorScale ? 1 : 0);
  }
  // 8. Solver parameters.
  if (l.solverParams()) {
    if (!readRecord(c, r.solverParams)) return kErrReadData;
    if (!plausibleKalmanParams(r.solverParams)) return kErrNotRawFile;
  } else if (l.headerFrequency > 0) {
    // The frequency from the header stands in for the parameters: 50 Hz gives a frame period of
    // 0.02 s. If the header has none either, the record keeps the values it was created with.
    r.solverParams.frequency = l.headerFrequency;
    r.solverParams.framePeriod = 1.0f / static_cast<float>(l.headerFrequency);
  }
  // 9. Integral state.
  if (l.integralState()) {
    if (!readRecord(c, r.integralState)) return kErrReadData;
    if (!plausibleIntegralState(r.integralState)) return kErrNotRawFile;
  }
  // 10. Props.
  if (l.props()) {
    std::int32_t props = 0;
    if (!c.I32(props)) return kErrReadData;
    if (props < 0 || props > kRawMaxProps) return kErrNotRawFile;
    // Checked for all props together, which is why the two reads in the loop ignore their results.
    if (!c.Has(static_cast<std::size_t>(props) * (kStoredPropInfoSize + kStoredPropPositionSize))) {
      return kErrReadData;
    }
    for (int k = 0; k < props; ++k) {
      PropInfo info{};
      PropPosition installation{};
      readRecord(c, info);
      readRecord(c, installation);
      // A parent of -1 is accepted; other values must be a valid bone index.
      if (info.sensorId < 0 || info.sensorId > kSensorIdLimit || info.parentBone < -1 ||
          info.parentBone >= kBoneCount) {
        return kErrNotRawFile;
      }
      info.name[sizeof info.name - 1] = '\0';
      // Both lists grow together, so the same index names a prop's info and its installation.
      r.propInfos.push_back(info);
      r.propInstallations.push_back(installation);
    }
  }
  // 11. Finger directions of the revisions that stored them apart.
  if (l.separateFingers()) {
    for (int first : {kRightHandFirstFinger, kLeftHandFirstFinger}) {
      const auto bones = fingerBones(first);
      // Skips 52 bytes that are not kept. Each hand takes 52 + 19 * 12 + 24 + 19 * 12 = 532 bytes,
      // and both skips are needed to land on the next hand or avatar block.
      if (!c.Skip(4 + 4 * 12)) return kErrReadData;
      for (int b : bones) {
        if (!c.Vec(r.directionsA[static_cast<std::size_t>(b)])) return kErrReadData;
        if (!plausibleDirection(r.directionsA[static_cast<std::size_t>(b)])) return kErrNotRawFile;
      }
      if (!c.Skip(2 * 12)) return kErrReadData;
      for (int b : bones) {
        if (!c.Vec(r.directionsB[static_cast<std::size_t>(b)])) return kErrReadData;
        if (!plausibleDirection(r.directionsB[static_cast<std::size_t>(b)])) return kErrNotRawFile;
      }
    }
  }
  // 12. Files that stored no name, mode or pose mask (step 3 read none): a blank name and the
  // full body. Revisions 4400 to 4444 store none either; left with mode 4 they would solve
  // nothing.
  if (!l.setupAndSamples()) {
    std::memset(r.name, 0, sizeof r.name);
    r.name[0] = ' ';
    r.combinationMode = 2;
    r.poseMask = 0;
  }
  return kOk;
}

RawAvatarInfo avatarInfoOf(const AvatarSetupRecord& r) {
  RawAvatarInfo info{};
  // Copies as many bytes as the summary's name holds, so the record's name must be at least that
  // long.
  std::memcpy(info.name, r.name, sizeof info.name);
  info.combinationMode = r.combinationMode;
  info.bodyDirection = CkVec3{r.bodyForward.x(), r.bodyForward.y(), r.bodyForward.z()};
  info.bodyDimensions = r.bodyDimensions;
  for (int b = 0; b < kBoneCount; ++b) {
    info.sensorIds[b] = r.sensorIds[static_cast<std::size_t>(b)];
    info.acceleratorTypes[b] = r.acceleratorTypes[static_cast<std::size_t>(b)];
  }
  return info;
}

}  // namespace ck
