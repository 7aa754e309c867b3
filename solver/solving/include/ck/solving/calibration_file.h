// The calibration file: the magic "CAL", the writing library's version and one CalibrationData
// record, one file per avatar index in the app data folder.
#pragma once

#include <cstddef>
#include <string>

#include "CkLib/ck_solver.h"
#include "ck/base/library_version.h"
#include "ck/solving/body_model.h"

namespace ck {

static_assert(sizeof(CalibrationData) == 6152, "CalibrationData is 6152 packed bytes");
static_assert(sizeof(StandardBoneEntry) == 68, "StandardBoneEntry is 68 bytes");

constexpr std::size_t kCalibrationMagicLength = 3;
constexpr std::size_t kCalibrationVersionLength = 8;
constexpr std::size_t kCalibrationFileSize =
    kCalibrationMagicLength + kCalibrationVersionLength + sizeof(CalibrationData);

// "<folder>Calibration_Avatar<index, two digits>.dat"; the folder keeps its trailing separator.
std::string calibrationFilePath(const char* appDataFolder, int avatarIndex);

// Writes the file, replacing an earlier one. 0, or error 7 when it cannot be written whole.
int writeCalibrationFile(const std::string& path, const CalibrationData& record,
                         const LibraryVersion& version);

// Reads a file of this or the older layout, which has no version after the magic.
// 0 with *out filled; error 6 when the file is missing or unreadable; error 16 when it is not a
// complete and sound calibration file, and then *out is left as it was.
int readCalibrationFile(const std::string& path, CalibrationData* out);

// Whether the record holds what a body can have: plausible body dimensions, directions of unit
// length (or zero where none is known) and finite T-pose accelerations of sensible size.
bool isSoundCalibrationRecord(const CalibrationData& record);

// The record's name as a string: at most the 64 bytes of the field, with or without a zero.
std::string calibrationRecordName(const CalibrationData& record);

// The body model's part of the record: the two directions and the three per-bone sets.
void storeBodyCalibration(const BodyCalibration& calibration, CalibrationData* record);
BodyCalibration bodyCalibrationOf(const CalibrationData& record);

}  // namespace ck
