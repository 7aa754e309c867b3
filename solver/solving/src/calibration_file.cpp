/*
 * Stores a calibration record on disk and converts it to and from the body model's calibration. A
 * file holds a magic, the library version and the record; the reader also accepts the layout
 * without a version. A record reaches the caller only after its size and its values have been
 * checked. storeBodyCalibration and bodyCalibrationOf carry the vectors between the record and a
 * BodyCalibration.
 */
#include "ck/solving/calibration_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ck/base/error_code.h"
#include "ck/base/record_bytes.h"
#include "ck/solving/plausible_records.h"

namespace ck {
namespace {

constexpr char kMagic[kCalibrationMagicLength] = {'C', 'A', 'L'};

// Files written before the version field existed carry the record right after the magic; their
// first record bytes, read as a version, give a major or revision no library ever had.
constexpr std::uint16_t kHighestMajor = 20;
constexpr std::uint16_t kHighestRevision = 50000;

// Closes the file on each early return of the reader and writer.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

CkVec3 toRecord(const Eigen::Vector3f& v) { return {v.x(), v.y(), v.z()}; }
Eigen::Vector3f fromRecord(const CkVec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

// The folder is joined without a separator, so it must end with one: "data/" and index 3 give
// "data/Calibration_Avatar03.dat". A null folder gives the bare name.
std::string calibrationFilePath(const char* appDataFolder, int avatarIndex) {
  char name[64];
  std::snprintf(name, sizeof name, "Calibration_Avatar%02d.dat", avatarIndex);
  return std::string(appDataFolder != nullptr ? appDataFolder : "") + name;
}

int writeCalibrationFile(const std::string& path, const CalibrationData& record,
                         const LibraryVersion& version) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return kErrOpenFile;
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  out.Bytes(kMagic, sizeof kMagic);
  writeRecord(out, version);
  writeRecord(out, record);
  // Output is buffered, so a full disk may show up only at the flush or the close. Both results
  // count towards success.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
                       std::fflush(file.get()) == 0;
  // release() gives up ownership first; otherwise the deleter would close the file a second time.
  const bool closed = std::fclose(file.release()) == 0;
  return written && closed ? 0 : kErrOpenFile;
}

// A file that cannot be opened and one with unusable content give different errors. On failure
// *out is left unchanged.
int readCalibrationFile(const std::string& path, CalibrationData* out) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return kErrCalibrationFileMissing;
  char magic[kCalibrationMagicLength] = {};
  if (std::fread(magic, 1, sizeof magic, file.get()) != sizeof magic ||
      std::memcmp(magic, kMagic, sizeof magic) != 0) {
    return kErrNotCalibrationFile;
  }
  // The record is gathered from the 8 bytes after the magic and the rest of the file, so that a
  // file without version needs no seeking back.
  std::uint8_t bytes[kCalibrationVersionLength + kStoredCalibrationSize];
  // A short read is not an error yet: got limits the ByteReader, and the record reads below fail
  // if bytes are missing.
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
  ByteReader in(bytes, got);
  LibraryVersion version;
  if (!readRecord(in, version)) return kErrNotCalibrationFile;
  // Exactly a record after the magic can only be the older layout, whatever its first bytes say.
  const bool versionless = version.major > kHighestMajor || version.revision > kHighestRevision ||
                           got == kStoredCalibrationSize;
  // Steps back over the bytes just read as a version, since they are the start of the record. A
  // major of 21, for example, leads here.
  if (versionless) in.Back(kStoredVersionSize);
  CalibrationData record;
  if (!readRecord(in, record)) return kErrNotCalibrationFile;
  if (!isSoundCalibrationRecord(record)) return kErrNotCalibrationFile;
  *out = record;
  return 0;
}

// One implausible vector or dimension rejects the whole record. The avatar name is not examined;
// calibrationRecordName copes with any content.
bool isSoundCalibrationRecord(const CalibrationData& r) {
  if (!plausibleBodyDimensions(r.bodyDimensions)) return false;
  if (!plausibleUnitVector(fromRecord(r.bodyForward)) ||
      !plausibleUnitVector(fromRecord(r.bodyLeft))) {
    return false;
  }
  for (int bone = 0; bone < CK_BONE_COUNT; ++bone) {
    if (!plausibleDirection(fromRecord(r.primaryDirections[bone])) ||
        !plausibleDirection(fromRecord(r.secondaryDirections[bone])) ||
        !plausibleAcceleration(fromRecord(r.tPoseAccelerations[bone]))) {
      return false;
    }
  }
  return true;
}

std::string calibrationRecordName(const CalibrationData& record) {
  const char* name = record.avatarName;
  // A name that fills the whole field has no terminator, so the search is bounded by the field and
  // the full size is then used.
  const void* end = std::memchr(name, '\0', sizeof record.avatarName);
  const std::size_t length = end != nullptr
                                 ? static_cast<std::size_t>(static_cast<const char*>(end) - name)
                                 : sizeof record.avatarName;
  return std::string(name, length);
}

// Writes the five vector members only; body dimensions and avatar name have to be filled in by the
// caller.
void storeBodyCalibration(const BodyCalibration& c, CalibrationData* record) {
  record->bodyForward = toRecord(c.forward);
  record->bodyLeft = toRecord(c.left);
  for (int bone = 0; bone < kBoneCount; ++bone) {
    const auto i = static_cast<std::size_t>(bone);
    record->primaryDirections[bone] = toRecord(c.primaryDirections[i]);
    record->secondaryDirections[bone] = toRecord(c.secondaryDirections[i]);
    record->tPoseAccelerations[bone] = toRecord(c.tPoseAccelerations[i]);
  }
}

BodyCalibration bodyCalibrationOf(const CalibrationData& record) {
  BodyCalibration c;
  c.forward = fromRecord(record.bodyForward);
  c.left = fromRecord(record.bodyLeft);
  // Runs to kBoneCount while isSoundCalibrationRecord checks CK_BONE_COUNT bones, so the two
  // constants must stay equal.
  for (int bone = 0; bone < kBoneCount; ++bone) {
    const auto i = static_cast<std::size_t>(bone);
    c.primaryDirections[i] = fromRecord(record.primaryDirections[bone]);
    c.secondaryDirections[i] = fromRecord(record.secondaryDirections[bone]);
    c.tPoseAccelerations[i] = fromRecord(record.tPoseAccelerations[bone]);
  }
  return c;
}

}  // namespace ck
