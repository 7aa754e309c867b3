/*
 * Reads a recording's header and counts its frames, from a path or from bytes in memory. Parse
 * walks the header, picks the layout by version, fills the avatar records and sets the offset and
 * stride of the frame data; Finish can only follow it, since counting needs those. Each read
 * starts by dropping the previous result, and valid_ is set last, so a failed read leaves an empty
 * reader. The avatar pointer in info_ refers to avatarInfos_ and lasts only until the next read or
 * Release.
 */
#include "ck/output/raw_file_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "ck/base/record_bytes.h"
#include "ck/output/raw_file_format.h"
#include "platform/file_system.h"
#include "raw_avatar_block.h"
#include "raw_file_layout.h"

namespace ck {

using namespace rawlayout;

namespace {

constexpr int kOk = 0;

bool frequencyInLimits(long long hz) { return hz >= 1 && hz <= kRawMaxFrequency; }

}  // namespace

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

Status RawFileReader::ReadHeader(const char* path, std::vector<std::uint8_t>* frameBytes) {
  NewInfo();
  if (path == nullptr) return Status::Failure(kErrNullParameter);
  std::FILE* file = platform::openRegularFileForReading(path);
  if (file == nullptr) return Status::Failure(kErrOpenFile);
  int result = kErrAllocation;
  // The allocation failure is caught here and not further up, so that the file is closed on that
  // path too.
  try {
    result = ReadFile(file, frameBytes);
  } catch (const std::bad_alloc&) {
    result = kErrAllocation;
  }
  std::fclose(file);
  if (result != kOk) {
    // Nothing from a file that fails is kept, so nothing of it can be applied.
    Release();
    // Swapping with an empty vector gives the memory back, which clear alone would not have to do.
    if (frameBytes != nullptr) std::vector<std::uint8_t>().swap(*frameBytes);
    return Status::Failure(result);
  }
  valid_ = true;
  return Status();
}

int RawFileReader::ReadFile(std::FILE* file, std::vector<std::uint8_t>* frameBytes) {
  char magic[sizeof kRawMagic] = {};
  if (std::fread(magic, 1, sizeof magic, file) != sizeof magic ||
      std::memcmp(magic, kRawMagic, sizeof magic) != 0) {
    return kErrNotRawFile;
  }
  const std::int64_t measured = platform::fileSize(file);
  // A size that cannot be measured counts as 0, which then makes the parse run out of data.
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
    // Each attempt reads from the start again, magic included, because Parse expects the whole
    // beginning of the file.
    std::rewind(file);
    const std::size_t got = std::fread(head.data(), 1, want, file);
    // A file that shrank while being read ends where the read ended.
    const std::uint64_t known = got < want ? got : size;
    result = Parse(head.data(), got, known);
    // Only running out of bytes is worth another attempt, and only while the file has more than
    // was read; other errors would come back unchanged.
    if (result != kErrReadData || got >= known) break;
    // The failed attempt may already have stored avatars; without this reset the next one would
    // add them a second time.
    NewInfo();
    // The prefix grows from 64 KB to 256 KB, then 1 MB, and stops at the file size.
    want = static_cast<std::size_t>(std::min<std::uint64_t>(size, std::uint64_t{want} * 4));
  }
  if (result != kOk) return result;
  std::vector<std::uint8_t>().swap(head);

  // Cannot wrap below zero: Parse fails when no byte follows the header.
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
    // Only whole records are counted. With a stride of 100 and 2350 bytes held, 2300 are counted
    // and 50 move to the front for the next round.
    const std::size_t whole = held - held % stride;
    counter.Add(piece.data(), static_cast<std::int64_t>(whole));
    carried = held - whole;
    std::memmove(piece.data(), piece.data() + whole, carried);
    // The carried part is shorter than one record, so there is always room to read and zero bytes
    // means the end. An incomplete last record stays uncounted.
    if (got == 0) break;
  }
  Finish(counter.Frames());
  return kOk;
}

Status RawFileReader::ReadFromBytes(const std::uint8_t* file, std::size_t size) {
  NewInfo();
  // The size test comes before the comparison, which would otherwise read past a short buffer. A
  // null pointer is reported as not being a recording.
  if (file == nullptr || size < sizeof kRawMagic ||
      std::memcmp(file, kRawMagic, sizeof kRawMagic) != 0) {
    return Status::Failure(kErrNotRawFile);
  }
  int result = kErrAllocation;
  try {
    // All bytes are at hand, so both sizes are equal and running out of data is final.
    result = Parse(file, size, size);
  } catch (const std::bad_alloc&) {
    result = kErrAllocation;
  }
  if (result != kOk) {
    Release();
    return Status::Failure(result);
  }
  Finish(
      countRawFrames(file + dataOffset_, static_cast<std::int64_t>(size) - dataOffset_, layout_));
  valid_ = true;
  return Status();
}

void RawFileReader::Finish(int frameCount) {
  info_.frameCount = frameCount;
  // A frequency of 0 gives a duration of 0 instead of a division by zero.
  info_.duration = info_.frequency > 0 ? info_.frameCount / info_.frequency : 0;
}

// available is how much of the file is in memory, fileSize how long it is. They are kept apart so
// that a prefix holding just the header is not mistaken for a file without records.
int RawFileReader::Parse(const std::uint8_t* file, std::size_t available, std::uint64_t fileSize) {
  ByteReader c(file, available);
  c.Skip(sizeof kRawMagic);
  LibraryVersion version;
  if (!readRecord(c, version)) return kErrReadData;
  info_.versionMajor = version.major;
  info_.versionMinor = version.minor;
  info_.versionBuild = version.build;
  info_.versionRevision = version.revision;
  Layout l;
  l.major = version.major;
  l.minor = version.minor;
  l.revision = version.revision;
  const int R = l.revision;
  // The bytes just read as a version are the frame period in these files, so they are read again
  // below.
  if (!l.versioned()) c.Back(kStoredVersionSize);

  std::int32_t avatarCount = 0;
  if (l.framePeriodHeader()) {
    double period = 0;
    if (!c.F64(period)) return kErrReadData;
    // Zero, negative and NaN periods all become 0 Hz here, which the limit test then rejects.
    const double hz = period > 0 ? 1.0 / period : 0.0;
    // A tiny period can give infinity, and a large finite value is capped at 1e9 first, because
    // converting a double beyond the integer's range is undefined.
    if (!std::isfinite(hz) || !frequencyInLimits(static_cast<long long>(std::min(hz, 1e9)))) {
      return kErrNotRawFile;
    }
    // The fraction is dropped; a period of 0.01 s gives 100 Hz.
    l.headerFrequency = static_cast<int>(hz);
  } else {
    RawRecordTime recordTime{};
    if (!readRecord(c, recordTime) || !c.I32(avatarCount)) return kErrReadData;
    info_.recordTime = recordTime;
    if (l.headerFrequencyStored()) {
      std::int32_t hz = 0;
      if (!c.I32(hz)) return kErrReadData;
      if (!frequencyInLimits(hz)) return kErrNotRawFile;
      l.headerFrequency = hz;
    }
  }
  std::int32_t recordSize = 0;
  if (!c.I32(recordSize)) return kErrReadData;
  recordSize_ = recordSize;

  if (l.singleAvatar()) {
    // These layouts store neither suit type nor count at this point, so nothing is read.
    avatarCount = 1;
    l.suitType = R == kSingleAvatarSuitType1 ? 1 : 0;
  } else {
    if (R == kAvatarCountMissing) {
      l.suitType = 0;
    } else if (R < kSuitTypeStoredFirst) {
      l.suitType = 1;
    } else {
      // Read even for the revisions that ignore it, to keep the position right for what follows.
      std::int32_t v = 0;
      if (!c.I32(v)) return kErrReadData;
      if (isOneOf(R, kPropSlotRevisions)) {
        l.suitType = 0;
      } else {
        // The stored 30 becomes type 1 and 17 becomes type 0; other values are taken as they are.
        l.suitType = v == 30 ? 1 : (v == 17 ? 0 : v);
      }
    }
    // Every revision that stores its frame period (up to 4444) keeps the count here; read only
    // below 4444, a revision-4444 file would have no avatar at all.
    if (l.avatarCountStored() && !c.I32(avatarCount)) return kErrReadData;
    if (avatarCount > kRawMaxAvatars) {
      if (R != kAvatarCountMissing) return kErrRawAvatarCount;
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
    // Replaces the fixed 23 that the block reader assumed for files without a version.
    if (!l.versioned()) record->boneCount = kSegmentCount;
    records_.push_back(std::move(record));
  }
  // Some revisions stored each avatar's sensor ids as 1..17 even with several suits of type 0.
  if (isOneOf(R, kFlatSensorIdRevisions) && l.suitType == 0 && avatarCount > 1) {
    for (int j = 0; j < avatarCount; ++j) {
      auto& ids = records_[static_cast<std::size_t>(j)]->sensorIds;
      for (int b = 0; b <= 18; ++b) {
        // Makes the ids unique across avatars: for the second one, 1 becomes 18 and 17 becomes 34.
        // Zero means no sensor and stays zero.
        if (ids[static_cast<std::size_t>(b)] != 0) ids[static_cast<std::size_t>(b)] += 17 * j;
      }
    }
  }
  info_.avatarCount = avatarCount;
  for (const auto& record : records_) avatarInfos_.push_back(avatarInfoOf(*record));
  // Taken only after the list is complete, as growing it could move the elements.
  info_.avatars = avatarInfos_.empty() ? nullptr : avatarInfos_.data();

  dataOffset_ = static_cast<std::int64_t>(c.Position());
  if (fileSize <= c.Position()) return kErrNoRawData;

  layout_.avatarByteInRecord = l.avatarByteInRecord();
  layout_.stride = layout_.avatarByteInRecord ? kRawRecordSize : kRawPacketRecordSize;
  // Several avatars of suit type 0 have 17 ids each, matching the offset of 17 * j above; in other
  // cases the full 255 belong to one avatar.
  layout_.sensorsPerAvatar = (avatarCount < 2 || l.suitType != 0) ? 255 : 17;
  for (const auto& record : records_) layout_.sensorIds.push_back(record->sensorIds);

  // The first avatar's frequency stands for the whole recording; the header's is used only when
  // there is no avatar.
  info_.frequency = records_.empty() ? l.headerFrequency : records_.front()->solverParams.frequency;
  return kOk;
}

}  // namespace ck
