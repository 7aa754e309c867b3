/*
 * Builds the bytes of a recording's header in the current layout: a fixed start, then one block
 * per avatar. The caller appends the start once and then as many blocks as its avatarCount says.
 * Field order and widths must match what readAvatarBlock and RawFileReader::Parse expect for the
 * version written, since the file carries no field names or offsets.
 */
#include "ck/output/raw_file_format.h"

#include "ck/base/record_bytes.h"
#include "ck/base/standard_bone_table.h"
#include "platform/clock.h"

namespace ck {

RawRecordTimeBytes makeRawRecordTime(int year, int month, int day, int hour, int minute, int second,
                                     int millisecond) {
  RawRecordTimeBytes t;
  // Dividing by 4 makes the milliseconds fit one byte: 999 becomes 249. The time is thus kept in
  // steps of 4 ms.
  t.bytes[0] = static_cast<std::uint8_t>(millisecond / 4);
  t.bytes[1] = static_cast<std::uint8_t>(second);
  t.bytes[2] = static_cast<std::uint8_t>(minute);
  t.bytes[3] = static_cast<std::uint8_t>(hour);
  t.bytes[4] = static_cast<std::uint8_t>(day);
  t.bytes[5] = static_cast<std::uint8_t>(month);
  // The year is split low byte first: 2024 is 0x07E8, stored as E8 then 07.
  t.bytes[6] = static_cast<std::uint8_t>(year & 0xFF);
  t.bytes[7] = static_cast<std::uint8_t>((year >> 8) & 0xFF);
  return t;
}

RawRecordTimeBytes makeRawRecordTime() {
  const platform::LocalTime now = platform::localTimeNow();
  return makeRawRecordTime(now.year, now.month, now.day, now.hour, now.minute, now.second,
                           now.millisecond);
}

void appendRawHeaderStart(ByteWriter& out, const RawHeaderFields& fields) {
  out.Bytes(kRawMagic, sizeof kRawMagic);
  writeRecord(out, fields.version);
  out.Bytes(fields.recordTime.bytes, sizeof fields.recordTime.bytes);
  out.I32(fields.avatarCount);
  out.I32(fields.recordSize);
  out.I32(fields.suitType);
}

void appendRawAvatarBlock(ByteWriter& out, const AvatarSetupRecord& r) {
  // The size of set A decides the entry count for the samples and for all three sets; shorter
  // lists are padded to it below.
  const int n = static_cast<int>(r.directionsA.size());
  out.Vec(r.bodyForward);
  out.I32(n);
  char name[AvatarSetupRecord::kNameSize] = {};
  // One byte less than the field is copied into a zeroed buffer, so the stored name ends with a
  // zero even if the record's name does not.
  std::memcpy(name, r.name, sizeof name - 1);
  out.Bytes(name, sizeof name);
  out.I32(r.combinationMode);
  out.F64(r.rootPosition.x());
  out.F64(r.rootPosition.y());
  out.F64(r.rootPosition.z());
  // Has to precede the samples, because the reader learns from it which poses follow.
  out.I32(r.poseMask);
  for (int pose = 0; pose < AvatarSetupRecord::kPoseCount; ++pose) {
    if ((r.poseMask & (1 << pose)) == 0) continue;
    const auto* quaternions = r.QuaternionSamples(pose);
    const auto* vectors = r.VectorSamples(pose);
    for (std::size_t bone = 0; bone < static_cast<std::size_t>(n); ++bone) {
      // Each count is taken from the very list whose samples follow it.
      if (bone < quaternions->size()) {
        const auto& q = (*quaternions)[bone];
        out.I32(static_cast<std::int32_t>(q.size()));
        for (const QuaternionSample& s : q) {
          for (float v : s) out.F32(v);
        }
      } else {
        // A bone without a list still writes a count of zero; leaving it out would shift the
        // samples of every later bone.
        out.I32(0);
      }
      if (vectors == nullptr) continue;
      if (bone < vectors->size()) {
        const auto& vs = (*vectors)[bone];
        out.I32(static_cast<std::int32_t>(vs.size()));
        for (const Eigen::Vector3f& v : vs) out.Vec(v);
      } else {
        out.I32(0);
      }
    }
  }
  writeRecord(out, r.bodyDimensions);
  for (const auto* set : {&r.directionsA, &r.directionsB, &r.directionsC}) {
    for (int bone = 0; bone < n; ++bone) {
      // Sets B and C may be shorter than A; zero vectors fill the gap so that each set has n
      // entries.
      out.Vec(bone < static_cast<int>(set->size()) ? (*set)[static_cast<std::size_t>(bone)]
                                                   : Eigen::Vector3f::Zero());
    }
  }
  // From here on the tables are written at their full size, not cut to n.
  for (int id : r.sensorIds) out.I32(id);
  for (int type : r.acceleratorTypes) out.I32(type);
  writeRecord(out, r.solverParams);
  writeRecord(out, r.integralState);
  // Only props present in both lists are stored: 3 infos with 2 installations give a count of 2.
  const std::size_t props = r.propInfos.size() < r.propInstallations.size()
                                ? r.propInfos.size()
                                : r.propInstallations.size();
  out.I32(static_cast<std::int32_t>(props));
  for (std::size_t k = 0; k < props; ++k) {
    writeRecord(out, r.propInfos[k]);
    writeRecord(out, r.propInstallations[k]);
  }
}

}  // namespace ck
