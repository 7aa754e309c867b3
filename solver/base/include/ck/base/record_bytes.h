// The public records as the library's files store them: their fields in declaration order,
// back to back, little-endian, whatever the compiler's layout of the struct.
#pragma once

#include "CkLib/ck_files.h"
#include "CkLib/ck_outputs.h"
#include "CkLib/ck_solver.h"
#include "ck/base/byte_io.h"
#include "ck/base/library_version.h"

namespace ck {

// Stored sizes.
constexpr std::size_t kStoredVersionSize = 8;
constexpr std::size_t kStoredRecordTimeSize = 8;
constexpr std::size_t kStoredKalmanParamsSize = 120;
constexpr std::size_t kStoredPropInfoSize = 40;
constexpr std::size_t kStoredPropPositionSize = 48;
constexpr std::size_t kStoredCalibrationSize = 6152;

// Each read returns false, with the record left as it was, when fewer bytes are left than the
// record takes.
void writeRecord(ByteWriter& out, const LibraryVersion& v);
bool readRecord(ByteReader& in, LibraryVersion& v);
void writeRecord(ByteWriter& out, const CkVec3& v);
bool readRecord(ByteReader& in, CkVec3& v);
void writeRecord(ByteWriter& out, const RawRecordTime& t);
bool readRecord(ByteReader& in, RawRecordTime& t);
void writeRecord(ByteWriter& out, const BodyDimensions& d);
bool readRecord(ByteReader& in, BodyDimensions& d);
void writeRecord(ByteWriter& out, const KalmanParams& p);
bool readRecord(ByteReader& in, KalmanParams& p);
void writeRecord(ByteWriter& out, const PropInfo& p);
bool readRecord(ByteReader& in, PropInfo& p);
void writeRecord(ByteWriter& out, const PropPosition& p);
bool readRecord(ByteReader& in, PropPosition& p);
void writeRecord(ByteWriter& out, const IntegralState& s);
bool readRecord(ByteReader& in, IntegralState& s);
void writeRecord(ByteWriter& out, const CalibrationData& c);
bool readRecord(ByteReader& in, CalibrationData& c);

}  // namespace ck
