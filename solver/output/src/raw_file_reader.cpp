#include "ck/output/raw_file_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "ck/base/bone_topology.h"
#include "ck/base/last_error.h"
#include "ck/output/raw_file_format.h"
#include "platform/file_system.h"

namespace ck {
namespace {

constexpr int kOk = 0;
constexpr int kLayoutCount = 3;  // direction sets A, B, C
constexpr int kFingerEntries = 19;
constexpr int kSensorIdLimit = 255;
constexpr int kMaxAcceleratorType = 3;  // 3: a scale of no known type
constexpr int kMaxCombinationMode = AvatarSetupRecord::kNoCombinationMode;
constexpr int kPoseMaskBits = 0xF;

// Bounds-checked little-endian reads over the bytes of the file.
class Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Position() const { return pos_; }
  std::size_t Left() const { return size_ - pos_; }
  bool Has(std::size_t n) const { return n <= Left(); }

  bool Bytes(void* out, std::size_t n) {
    if (!Has(n)) return false;
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool Skip(std::size_t n) {
    if (!Has(n)) return false;
    pos_ += n;
    return true;
  }
  void Back(std::size_t n) { pos_ = n <= pos_ ? pos_ - n : 0; }
  bool I32(std::int32_t& v) {
    std::uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    v = static_cast<std::int32_t>(std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                                  (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24));
    return true;
  }
  bool F32(float& v) {
    std::int32_t bits;
    if (!I32(bits)) return false;
    std::memcpy(&v, &bits, 4);
    return true;
  }
  bool F64(double& v) {
    std::uint8_t b[8];
    if (!Bytes(b, 8)) return false;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
    std::memcpy(&v, &bits, 8);
    return true;
  }
  bool Vec(Vec3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The version words that choose a layout. Files without a version have none; their first
// eight bytes after "RAW" (a frame period) are tested as if they were one.
struct Layout {
  int major = 0;                                   // M
  int minor = 0;                                   // m
  int revision = 0;                                // R
  bool versioned() const { return major <= 100; }  // M > 100: no version stored
  bool isNew() const { return major < 100; }
  int suitType = 0;
  int headerFrequency = 0;  // 0: the header stores none
};

bool frequencyInLimits(long long hz) { return hz >= 1 && hz <= kRawMaxFrequency; }

// One hand's thumb and finger bones without their tips.
std::array<int, kFingerEntries> fingerBones(int first) {
  std::array<int, kFingerEntries> bones{};
  int n = 0;
  for (int b = first; b <= first + kRightHandLastFinger - kRightHandFirstFinger; ++b) {
    if (isFingerTip(b)) continue;
    bones[static_cast<std::size_t>(n++)] = b;
  }
  return bones;
}

int readPoseSamples(Cursor& c, const Layout& l, int boneCount, AvatarSetupRecord& r) {
  const bool countsStored = l.isNew() && l.revision > 5218;
  for (int pose = 0; pose < AvatarSetupRecord::kPoseCount; ++pose) {
    if ((r.poseMask & (1 << pose)) == 0) continue;
    const int limit = pose < 2 ? kRawMaxSamplesStanding : kRawMaxSamplesBent;
    auto& quaternions = *r.QuaternionSamples(pose);
    auto* vectors = r.VectorSamples(pose);
    for (int bone = 0; bone < boneCount; ++bone) {
      std::int32_t count = kRawMaxSamplesStanding;
      if (countsStored && !c.I32(count)) return kErrReadData;
      if (count < 0 || count > limit) return kErrNotRawFile;
      if (!c.Has(static_cast<std::size_t>(count) * 16)) return kErrReadData;
      auto& list = quaternions[static_cast<std::size_t>(bone)];
      list.resize(static_cast<std::size_t>(count));
      for (QuaternionSample& s : list) {
        for (float& v : s) c.F32(v);
        if (!plausibleNumbers(s.data(), s.size())) return kErrNotRawFile;
      }
      if (vectors == nullptr) continue;
      count = kRawMaxSamplesStanding;
      if (countsStored && !c.I32(count)) return kErrReadData;
      if (count < 0 || count > limit) return kErrNotRawFile;
      if (!c.Has(static_cast<std::size_t>(count) * 12)) return kErrReadData;
      auto& vectorList = (*vectors)[static_cast<std::size_t>(bone)];
      vectorList.resize(static_cast<std::size_t>(count));
      for (Vec3& v : vectorList) {
        c.Vec(v);
        if (!plausibleAcceleration(v)) return kErrNotRawFile;
      }
    }
  }
  return kOk;
}

void correctReadSensorIds(const Layout& l, AvatarSetupRecord& r) {
  const int R = l.revision;
  auto& ids = r.sensorIds;
  if (R > 3966) {
    ids[16] = 0;
    ids[17] = 0;
  } else {
    for (int b = 0; b < kBoneCount; ++b) {
      if (ids[static_cast<std::size_t>(b)] == 0) continue;
      ids[static_cast<std::size_t>(b)] = (b == 16 || b == 17) ? 0 : (b == 18 ? 17 : b + 1);
    }
  }
  if (R == 4391 || R == 4559 || R == 5176) ids[160] = 18;
  if (R <= 4658 && l.suitType == 1 && R != 4559) {
    static constexpr int kHandIds[][2] = {{26, 36}, {27, 37}, {31, 40}, {36, 44},
                                          {41, 39}, {46, 43}, {57, 68}, {58, 69},
                                          {62, 72}, {67, 76}, {72, 71}, {77, 75}};
    for (const auto& pair : kHandIds) ids[static_cast<std::size_t>(pair[0])] = pair[1];
  }
}

int readAvatarBlock(Cursor& c, const Layout& l, AvatarSetupRecord& r) {
  const int R = l.revision;
  const int m = l.minor;
  const bool isNew = l.isNew();

  // 1. Body forward direction.
  if (isNew && R >= 701) {
    if (!c.Vec(r.bodyForward)) return kErrReadData;
    if (!plausibleUnitVector(r.bodyForward)) return kErrNotRawFile;
  } else {
    r.bodyForward = Vec3{-1, 0, 0};
  }
  // 2. Entries of the direction sets.
  std::int32_t n = 23;
  if (l.versioned() && !c.I32(n)) return kErrReadData;
  if (n < 0 || n > kBoneCount) return kErrNotRawFile;
  r.boneCount = n;
  // 3. Name, mode, root, calibration samples, then body dimensions or the older segment lengths.
  // Files before these stored neither: the default dimensions apply.
  if (isNew && R > 4444) {
    if (!c.Bytes(r.name, sizeof r.name)) return kErrReadData;
    r.name[sizeof r.name - 1] = '\0';
    std::int32_t mode = 0;
    double root[3] = {};
    std::int32_t mask = 0;
    if (!c.I32(mode) || !c.F64(root[0]) || !c.F64(root[1]) || !c.F64(root[2]) || !c.I32(mask)) {
      return kErrReadData;
    }
    if (mode < 0 || mode > kMaxCombinationMode || (mask & ~kPoseMaskBits) != 0 ||
        !plausibleNumber(root[0]) || !plausibleNumber(root[1]) || !plausibleNumber(root[2])) {
      return kErrNotRawFile;
    }
    r.combinationMode = mode;
    r.rootPosition =
        Vec3{static_cast<float>(root[0]), static_cast<float>(root[1]), static_cast<float>(root[2])};
    r.poseMask = mask;
    const int result = readPoseSamples(c, l, n, r);
    if (result != kOk) return result;
    if (R >= 5129 && m > 0) {
      float* dims = &r.bodyDimensions.head;
      for (int i = 0; i < 12; ++i) {
        if (!c.F32(dims[i])) return kErrReadData;
      }
      if (!plausibleBodyDimensions(r.bodyDimensions)) return kErrNotRawFile;
    } else {
      // Each length is stored in 8 bytes of which the first 4 hold the value.
      for (auto* lengths : {&r.segmentLengthsA, &r.segmentLengthsB}) {
        for (float& v : *lengths) {
          if (!c.F32(v) || !c.Skip(4)) return kErrReadData;
          if (!(v >= 0.0f && v <= kMaxBodyDimension)) return kErrNotRawFile;
        }
      }
    }
  }
  // 4. Direction sets A, B, C.
  if (!c.Has(static_cast<std::size_t>(n) * 12 * kLayoutCount)) return kErrReadData;
  for (auto* set : {&r.directionsA, &r.directionsB, &r.directionsC}) {
    for (int b = 0; b < n; ++b) c.Vec((*set)[static_cast<std::size_t>(b)]);
  }
  for (int b = 0; b < n; ++b) {
    const auto i = static_cast<std::size_t>(b);
    if (!plausibleDirection(r.directionsA[i]) || !plausibleDirection(r.directionsB[i]) ||
        !plausibleAcceleration(r.directionsC[i])) {
      return kErrNotRawFile;
    }
  }
  // 5. Newer files store all 167 bones from here on.
  if (R > 4658 && m > 0) n = kBoneCount;
  // 6. Sensor ids.
  if (isNew && R >= 2608) {
    for (int b = 0; b < n; ++b) {
      std::int32_t id = 0;
      if (!c.I32(id)) return kErrReadData;
      if (id < 0 || id > kSensorIdLimit) return kErrNotRawFile;
      r.sensorIds[static_cast<std::size_t>(b)] = id;
    }
    correctReadSensorIds(l, r);
  } else {
    for (int b = 0; b < 16; ++b) r.sensorIds[static_cast<std::size_t>(b)] = b + 1;
    r.sensorIds[18] = 17;
  }
  // 7. Accelerator types.
  if (isNew && R > 5639) {
    for (int b = 0; b < n; ++b) {
      std::int32_t type = 0;
      if (!c.I32(type)) return kErrReadData;
      if (type < 0 || type > kMaxAcceleratorType) return kErrNotRawFile;
      r.acceleratorTypes[static_cast<std::size_t>(b)] = type;
    }
  } else {
    r.acceleratorTypes.fill(l.suitType != 0 && R != 3967 ? 1 : 0);
  }
  // 8. Solver parameters.
  if (isNew && R > 5977) {
    if (!c.Bytes(&r.solverParams, sizeof r.solverParams)) return kErrReadData;
    if (!plausibleKalmanParams(r.solverParams)) return kErrNotRawFile;
  } else if (l.headerFrequency > 0) {
    r.solverParams.frequency = l.headerFrequency;
    r.solverParams.framePeriod = 1.0f / static_cast<float>(l.headerFrequency);
  }
  // 9. Integral state.
  if (isNew && R >= 6633 && R != 6689) {
    if (!c.Bytes(&r.integralState, sizeof r.integralState)) return kErrReadData;
    if (!plausibleIntegralState(r.integralState)) return kErrNotRawFile;
  }
  // 10. Props.
  if (isNew && R >= 6744) {
    std::int32_t props = 0;
    if (!c.I32(props)) return kErrReadData;
    if (props < 0 || props > kRawMaxProps) return kErrNotRawFile;
    if (!c.Has(static_cast<std::size_t>(props) * (sizeof(PropInfo) + sizeof(PropPosition)))) {
      return kErrReadData;
    }
    for (int k = 0; k < props; ++k) {
      PropInfo info{};
      PropPosition installation{};
      c.Bytes(&info, sizeof info);
      c.Bytes(&installation, sizeof installation);
      if (info.sensorId < 0 || info.sensorId > kSensorIdLimit || info.parentBone < -1 ||
          info.parentBone >= kBoneCount) {
        return kErrNotRawFile;
      }
      info.name[sizeof info.name - 1] = '\0';
      r.propInfos.push_back(info);
      r.propInstallations.push_back(installation);
    }
  }
  // 11. Finger directions of the revisions that stored them apart.
  if (isNew && ((R >= 3802 && R <= 4374) || R == 4391)) {
    for (int first : {kRightHandFirstFinger, kLeftHandFirstFinger}) {
      const auto bones = fingerBones(first);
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
  if (!(isNew && R > 4444)) {
    std::memset(r.name, 0, sizeof r.name);
    r.name[0] = ' ';
    r.combinationMode = 2;
    r.poseMask = 0;
  }
  return kOk;
}

RawAvatarInfo avatarInfoOf(const AvatarSetupRecord& r) {
  RawAvatarInfo info{};
  std::memcpy(info.name, r.name, sizeof info.name);
  info.combinationMode = r.combinationMode;
  info.bodyDirection = CkVec3{r.bodyForward.x, r.bodyForward.y, r.bodyForward.z};
  info.bodyDimensions = r.bodyDimensions;
  for (int b = 0; b < kBoneCount; ++b) {
    info.sensorIds[b] = r.sensorIds[static_cast<std::size_t>(b)];
    info.acceleratorTypes[b] = r.acceleratorTypes[static_cast<std::size_t>(b)];
  }
  return info;
}

}  // namespace

int RawFrameLayout::AvatarOfRecord(const std::uint8_t* record) const {
  const int avatar = avatarByteInRecord ? record[kRawAvatarIndexOffset]
                                        : (record[kRawSensorIdOffset] - 1) / sensorsPerAvatar;
  return avatar >= 0 && avatar < AvatarCount() ? avatar : -1;
}

RawFrameCounter::RawFrameCounter(const RawFrameLayout& layout)
    : layout_(layout),
      bound_(static_cast<std::size_t>(layout.AvatarCount())),
      lastFrameId_(static_cast<std::size_t>(layout.AvatarCount()), -1),
      starts_(static_cast<std::size_t>(layout.AvatarCount()), 0) {
  for (int a = 0; a < layout.AvatarCount(); ++a) {
    bound_[static_cast<std::size_t>(a)].fill(false);
    for (int id : layout.sensorIds[static_cast<std::size_t>(a)]) {
      if (id > 0 && id <= kSensorIdLimit)
        bound_[static_cast<std::size_t>(a)][static_cast<std::size_t>(id)] = true;
    }
  }
}

void RawFrameCounter::Add(const std::uint8_t* records, std::int64_t length) {
  if (records == nullptr || layout_.AvatarCount() == 0 || layout_.stride <= kRawSensorIdOffset ||
      (layout_.avatarByteInRecord && layout_.stride <= kRawAvatarIndexOffset)) {
    return;
  }
  for (std::int64_t pos = 0; pos + layout_.stride <= length; pos += layout_.stride) {
    const std::uint8_t* record = records + pos;
    const int avatar = layout_.AvatarOfRecord(record);
    if (avatar < 0) continue;
    const auto a = static_cast<std::size_t>(avatar);
    const int frameId = record[kRawFrameIdOffset];
    const int sensorId = record[kRawSensorIdOffset];
    if (first_ || (frameId != lastFrameId_[a] && bound_[a][static_cast<std::size_t>(sensorId)])) {
      first_ = false;
      ++starts_[a];
      lastFrameId_[a] = frameId;
    }
  }
}

int RawFrameCounter::Frames() const {
  std::int64_t smallest = 0;
  for (std::int64_t s : starts_) {
    if (s > 0 && (smallest == 0 || s < smallest)) smallest = s;
  }
  // With the end of the data appended, L = starts + 1 and 2 x L - 2 = 2 x starts.
  const std::int64_t frames = 2 * smallest;
  return frames > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                  : static_cast<int>(frames);
}

int countRawFrames(const std::uint8_t* data, std::int64_t length, const RawFrameLayout& layout) {
  if (data == nullptr) return -1;
  RawFrameCounter counter(layout);
  counter.Add(data, length);
  return counter.Frames();
}

RawFileReader::RawFileReader() = default;

RawFileReader::~RawFileReader() { Release(); }

void RawFileReader::Release() {
  valid_ = false;
  info_ = RawFileInfo{};
  avatarInfos_.clear();
  records_.clear();
  layout_ = RawFrameLayout{};
  dataOffset_ = 0;
  recordSize_ = 0;
}

void RawFileReader::NewInfo() { Release(); }

bool RawFileReader::ReadHeader(const char* path, std::vector<std::uint8_t>* frameBytes) {
  NewInfo();
  if (path == nullptr) {
    setLastError(kErrNullParameter);
    return false;
  }
  std::FILE* file = platform::openRegularFileForReading(path);
  if (file == nullptr) {
    setLastError(kErrOpenFile);
    return false;
  }
  int result = kErrAllocation;
  try {
    result = ReadFile(file, frameBytes);
  } catch (const std::bad_alloc&) {
    result = kErrAllocation;
  }
  std::fclose(file);
  if (result != kOk) {
    // Nothing from a file that fails is kept, so nothing of it can be applied.
    Release();
    if (frameBytes != nullptr) std::vector<std::uint8_t>().swap(*frameBytes);
    setLastError(result);
    return false;
  }
  valid_ = true;
  return true;
}

int RawFileReader::ReadFile(std::FILE* file, std::vector<std::uint8_t>* frameBytes) {
  char magic[sizeof kRawMagic] = {};
  if (std::fread(magic, 1, sizeof magic, file) != sizeof magic ||
      std::memcmp(magic, kRawMagic, sizeof magic) != 0) {
    return kErrNotRawFile;
  }
  const std::int64_t measured = platform::fileSize(file);
  const std::uint64_t size = measured > 0 ? static_cast<std::uint64_t>(measured) : 0;
  // The header's length is known only once it is parsed: a prefix of the file is read and parsed,
  // and read again four times as long while the header runs past its end. The limits of every
  // count keep a header below some tens of megabytes.
  constexpr std::size_t kFirstPrefix = std::size_t{64} << 10;
  std::vector<std::uint8_t> head;
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, kFirstPrefix));
  int result = kOk;
  for (;;) {
    head.resize(want);
    std::rewind(file);
    const std::size_t got = std::fread(head.data(), 1, want, file);
    // A file that shrank while being read ends where the read ended.
    const std::uint64_t known = got < want ? got : size;
    result = Parse(head.data(), got, known);
    if (result != kErrReadData || got >= known) break;
    NewInfo();
    want = static_cast<std::size_t>(std::min<std::uint64_t>(size, std::uint64_t{want} * 4));
  }
  if (result != kOk) return result;
  std::vector<std::uint8_t>().swap(head);

  const std::uint64_t dataLength = size - static_cast<std::uint64_t>(dataOffset_);
  if (std::fseek(file, static_cast<long>(dataOffset_), SEEK_SET) != 0) return kErrReadData;
  if (frameBytes != nullptr) {
    // Playback holds every record: one allocation, one read.
    frameBytes->clear();
    frameBytes->resize(static_cast<std::size_t>(dataLength));
    if (std::fread(frameBytes->data(), 1, frameBytes->size(), file) != frameBytes->size()) {
      return kErrReadData;
    }
    Finish(
        countRawFrames(frameBytes->data(), static_cast<std::int64_t>(frameBytes->size()), layout_));
    return kOk;
  }
  // Otherwise the records are counted in pieces of whole records.
  RawFrameCounter counter(layout_);
  const std::size_t stride = static_cast<std::size_t>(layout_.stride);
  std::vector<std::uint8_t> piece(stride * 2048);
  std::size_t carried = 0;
  for (;;) {
    const std::size_t got = std::fread(piece.data() + carried, 1, piece.size() - carried, file);
    const std::size_t held = carried + got;
    const std::size_t whole = held - held % stride;
    counter.Add(piece.data(), static_cast<std::int64_t>(whole));
    carried = held - whole;
    std::memmove(piece.data(), piece.data() + whole, carried);
    if (got == 0) break;
  }
  Finish(counter.Frames());
  return kOk;
}

bool RawFileReader::ReadFromBytes(const std::uint8_t* file, std::size_t size) {
  NewInfo();
  if (file == nullptr || size < sizeof kRawMagic ||
      std::memcmp(file, kRawMagic, sizeof kRawMagic) != 0) {
    setLastError(kErrNotRawFile);
    return false;
  }
  int result = kErrAllocation;
  try {
    result = Parse(file, size, size);
  } catch (const std::bad_alloc&) {
    result = kErrAllocation;
  }
  if (result != kOk) {
    Release();
    setLastError(result);
    return false;
  }
  Finish(
      countRawFrames(file + dataOffset_, static_cast<std::int64_t>(size) - dataOffset_, layout_));
  valid_ = true;
  return true;
}

void RawFileReader::Finish(int frameCount) {
  info_.frameCount = frameCount;
  info_.duration = info_.frequency > 0 ? info_.frameCount / info_.frequency : 0;
}

int RawFileReader::Parse(const std::uint8_t* file, std::size_t available, std::uint64_t fileSize) {
  Cursor c(file, available);
  c.Skip(sizeof kRawMagic);
  std::uint8_t versionBytes[8];
  if (!c.Bytes(versionBytes, sizeof versionBytes)) return kErrReadData;
  const LibraryVersion version = LibraryVersion::FromBytes(versionBytes);
  info_.versionMajor = version.major;
  info_.versionMinor = version.minor;
  info_.versionBuild = version.build;
  info_.versionRevision = version.revision;
  Layout l;
  l.major = version.major;
  l.minor = version.minor;
  l.revision = version.revision;
  const int R = l.revision;
  if (!l.versioned()) c.Back(sizeof versionBytes);

  std::int32_t avatarCount = 0;
  if (l.major >= 100 || R <= 4444) {
    double period = 0;
    if (!c.F64(period)) return kErrReadData;
    const double hz = period > 0 ? 1.0 / period : 0.0;
    if (!std::isfinite(hz) || !frequencyInLimits(static_cast<long long>(std::min(hz, 1e9)))) {
      return kErrNotRawFile;
    }
    l.headerFrequency = static_cast<int>(hz);
  } else {
    RawRecordTime recordTime{};
    if (!c.Bytes(&recordTime, sizeof recordTime) || !c.I32(avatarCount)) return kErrReadData;
    info_.recordTime = recordTime;
    if (R < 5977) {
      std::int32_t hz = 0;
      if (!c.I32(hz)) return kErrReadData;
      if (!frequencyInLimits(hz)) return kErrNotRawFile;
      l.headerFrequency = hz;
    }
  }
  std::int32_t recordSize = 0;
  if (!c.I32(recordSize)) return kErrReadData;
  recordSize_ = recordSize;

  const bool singleAvatar = !l.versioned() || R < 3510 || R == 3578 || R == 3583 || R == 3606;
  if (singleAvatar) {
    avatarCount = 1;
    l.suitType = R == 3606 ? 1 : 0;
  } else {
    if (R == 3551) {
      l.suitType = 0;
    } else if (R < 3958) {
      l.suitType = 1;
    } else {
      std::int32_t v = 0;
      if (!c.I32(v)) return kErrReadData;
      if (R == 4391 || R == 4559 || R == 5176) {
        l.suitType = 0;
      } else {
        l.suitType = v == 30 ? 1 : (v == 17 ? 0 : v);
      }
    }
    // Every revision that stores its frame period (up to 4444) keeps the count here; read only
    // below 4444, a revision-4444 file would have no avatar at all.
    if (R <= 4444 && !c.I32(avatarCount)) return kErrReadData;
    if (avatarCount > kRawMaxAvatars) {
      if (R != 3551) return kErrRawAvatarCount;
      // These files stored no count here: the four bytes open the avatar block.
      avatarCount = 1;
      c.Back(4);
    }
    if (avatarCount < 0) return kErrNotRawFile;
  }
  info_.suitType = l.suitType;
  for (int i = 0; i < avatarCount; ++i) {
    auto record = std::make_unique<AvatarSetupRecord>();
    const int result = readAvatarBlock(c, l, *record);
    if (result != kOk) return result;
    if (!l.versioned()) record->boneCount = kSegmentCount;
    records_.push_back(std::move(record));
  }
  // Some revisions stored each avatar's sensor ids as 1..17 even with several suits of type 0.
  if ((R == 3551 || R == 4042 || R == 4091) && l.suitType == 0 && avatarCount > 1) {
    for (int j = 0; j < avatarCount; ++j) {
      auto& ids = records_[static_cast<std::size_t>(j)]->sensorIds;
      for (int b = 0; b <= 18; ++b) {
        if (ids[static_cast<std::size_t>(b)] != 0) ids[static_cast<std::size_t>(b)] += 17 * j;
      }
    }
  }
  info_.avatarCount = avatarCount;
  for (const auto& record : records_) avatarInfos_.push_back(avatarInfoOf(*record));
  info_.avatars = avatarInfos_.empty() ? nullptr : avatarInfos_.data();

  dataOffset_ = static_cast<std::int64_t>(c.Position());
  if (fileSize <= c.Position()) return kErrNoRawData;

  layout_.avatarByteInRecord = l.isNew() && R > 4899 && l.minor > 0;
  layout_.stride = layout_.avatarByteInRecord ? kRawRecordSize : kRawPacketRecordSize;
  layout_.sensorsPerAvatar = (avatarCount < 2 || l.suitType != 0) ? 255 : 17;
  for (const auto& record : records_) layout_.sensorIds.push_back(record->sensorIds);

  info_.frequency = records_.empty() ? l.headerFrequency : records_.front()->solverParams.frequency;
  return kOk;
}

}  // namespace ck
