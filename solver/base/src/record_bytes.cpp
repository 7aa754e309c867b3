/*
 * Writes and reads the stored form of the solver's records field by field, so padding in the
 * structs never reaches the data. Each writer and its reader must name the same fields in the same
 * order. Readers check that the whole record is present before touching the output, so a short
 * input returns false and changes nothing in the structs they fill field by field. A new field
 * therefore needs the writer, the reader and the stored size changed together.
 */
#include "ck/base/record_bytes.h"

namespace ck {
namespace {

// Reads into a copy and hands it over only when every field was there.
template <typename Record, typename Fields>
bool readWhole(ByteReader& in, std::size_t size, Record& out, Fields fields) {
  // This single check covers the whole record, which is why the callbacks ignore the results of
  // their field reads. A size smaller than the fields add up to would break that.
  if (!in.Has(size)) return false;
  // Starts from the caller's values, so a member that the callback does not read keeps what it
  // had.
  Record r = out;
  fields(in, r);
  out = r;
  return true;
}

// The fields of the solver parameters in their stored order; the callback gets each float or
// int32 by reference.
template <typename Params, typename F, typename I>
void kalmanFields(Params& p, F onFloat, I onInt) {
  // One list serves both directions: Params is const when writing and mutable when reading, and
  // auto* follows. The order here is the stored order, 30 values of four bytes or 120 bytes in
  // all, so moving a name changes the format.
  for (auto* v : {&p.framePeriod, &p.wERR, &p.aERR, &p.alpha, &p.dERR, &p.gERR, &p.damp, &p.damp1,
                  &p.c, &p.g, &p.covarianceStart}) {
    onFloat(*v);
  }
  onInt(p.frequency);
  onInt(p.stick);
  for (auto* v : {&p.tcrrr, &p.tol1, &p.tol2, &p.tol3, &p.atol, &p.vtol, &p.KBodyX, &p.kBodyV,
                  &p.kFeetX, &p.kFeetV, &p.kFeetZ, &p.hipContactHeight, &p.comAccThreshold}) {
    onFloat(*v);
  }
  for (auto* v : {&p.forcedContact, &p.feetContacts, &p.handContacts, &p.hipContact}) onInt(*v);
}

}  // namespace

void writeRecord(ByteWriter& out, const LibraryVersion& v) {
  out.U16(v.major);
  out.U16(v.minor);
  out.U16(v.build);
  out.U16(v.revision);
}

bool readRecord(ByteReader& in, LibraryVersion& v) {
  return readWhole(in, kStoredVersionSize, v, [](ByteReader& r, LibraryVersion& x) {
    r.U16(x.major);
    r.U16(x.minor);
    r.U16(x.build);
    r.U16(x.revision);
  });
}

void writeRecord(ByteWriter& out, const CkVec3& v) {
  out.F32(v.x);
  out.F32(v.y);
  out.F32(v.z);
}

bool readRecord(ByteReader& in, CkVec3& v) {
  // Three floats of four bytes.
  return readWhole(in, 12, v, [](ByteReader& r, CkVec3& x) {
    r.F32(x.x);
    r.F32(x.y);
    r.F32(x.z);
  });
}

void writeRecord(ByteWriter& out, const RawRecordTime& t) {
  // The six single bytes come first and the two-byte year last, eight bytes in all. The values are
  // stored as they stand, without conversion.
  for (std::uint8_t v : {t.millisecondsDiv4, t.second, t.minute, t.hour, t.day, t.month}) out.U8(v);
  out.U16(t.year);
}

bool readRecord(ByteReader& in, RawRecordTime& t) {
  return readWhole(in, kStoredRecordTimeSize, t, [](ByteReader& r, RawRecordTime& x) {
    for (std::uint8_t* v : {&x.millisecondsDiv4, &x.second, &x.minute, &x.hour, &x.day, &x.month})
      r.U8(*v);
    r.U16(x.year);
  });
}

void writeRecord(ByteWriter& out, const BodyDimensions& d) {
  for (float v : {d.head, d.neck, d.body, d.shoulderWidth, d.upperArm, d.forearm, d.palm,
                  d.hipWidth, d.upperLeg, d.lowerLeg, d.heelHeight, d.footLength}) {
    out.F32(v);
  }
}

bool readRecord(ByteReader& in, BodyDimensions& d) {
  // Twelve floats of four bytes, in the same order as the writer's list.
  return readWhole(in, 48, d, [](ByteReader& r, BodyDimensions& x) {
    for (float* v : {&x.head, &x.neck, &x.body, &x.shoulderWidth, &x.upperArm, &x.forearm, &x.palm,
                     &x.hipWidth, &x.upperLeg, &x.lowerLeg, &x.heelHeight, &x.footLength}) {
      r.F32(*v);
    }
  });
}

void writeRecord(ByteWriter& out, const KalmanParams& p) {
  kalmanFields(
      p, [&](float v) { out.F32(v); }, [&](std::int32_t v) { out.I32(v); });
}

bool readRecord(ByteReader& in, KalmanParams& p) {
  return readWhole(in, kStoredKalmanParamsSize, p, [](ByteReader& r, KalmanParams& x) {
    kalmanFields(
        x, [&](float& v) { r.F32(v); }, [&](std::int32_t& v) { r.I32(v); });
  });
}

void writeRecord(ByteWriter& out, const PropInfo& p) {
  out.I32(p.sensorId);
  out.I32(p.parentBone);
  out.Bytes(p.name, sizeof p.name);
}

bool readRecord(ByteReader& in, PropInfo& p) {
  return readWhole(in, kStoredPropInfoSize, p, [](ByteReader& r, PropInfo& x) {
    r.I32(x.sensorId);
    r.I32(x.parentBone);
    r.Bytes(x.name, sizeof x.name);
  });
}

void writeRecord(ByteWriter& out, const PropPosition& p) {
  writeRecord(out, p.a);
  writeRecord(out, p.b);
  writeRecord(out, p.c);
  // The unused floats are still written, to keep the record at its 48 bytes: three vectors of 12
  // and these 12. The reader restores them too.
  out.F32s(p.unused, 3);
}

bool readRecord(ByteReader& in, PropPosition& p) {
  return readWhole(in, kStoredPropPositionSize, p, [](ByteReader& r, PropPosition& x) {
    // The nested reads check their own 12 bytes again, but the outer check has already covered
    // them.
    readRecord(r, x.a);
    readRecord(r, x.b);
    readRecord(r, x.c);
    r.F32s(x.unused, 3);
  });
}

// The integral state is already a block of bytes with its own little-endian layout.
void writeRecord(ByteWriter& out, const IntegralState& s) { out.Bytes(s.bytes, sizeof s.bytes); }

bool readRecord(ByteReader& in, IntegralState& s) { return in.Bytes(s.bytes, sizeof s.bytes); }

// The three direction sets are stored one after another, each with its full run of bones, not
// interleaved bone by bone.
void writeRecord(ByteWriter& out, const CalibrationData& c) {
  out.I32(c.avatarIndex);
  out.Bytes(c.avatarName, sizeof c.avatarName);
  writeRecord(out, c.bodyDimensions);
  writeRecord(out, c.bodyForward);
  writeRecord(out, c.bodyLeft);
  for (const CkVec3* set : {c.primaryDirections, c.secondaryDirections, c.tPoseAccelerations}) {
    for (int bone = 0; bone < CK_BONE_COUNT; ++bone) writeRecord(out, set[bone]);
  }
}

// Works without readWhole's copy, so the size check up front is the only thing that keeps c
// unchanged on short input. It must stay ahead of the first read.
bool readRecord(ByteReader& in, CalibrationData& c) {
  if (!in.Has(kStoredCalibrationSize)) return false;
  // Filled in place: the record is large, and every field is there.
  in.I32(c.avatarIndex);
  in.Bytes(c.avatarName, sizeof c.avatarName);
  readRecord(in, c.bodyDimensions);
  readRecord(in, c.bodyForward);
  readRecord(in, c.bodyLeft);
  for (CkVec3* set : {c.primaryDirections, c.secondaryDirections, c.tPoseAccelerations}) {
    for (int bone = 0; bone < CK_BONE_COUNT; ++bone) readRecord(in, set[bone]);
  }
  return true;
}

}  // namespace ck
