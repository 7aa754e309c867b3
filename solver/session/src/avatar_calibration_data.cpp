// The calibration record of an avatar: filled from and applied to the body model, the solver and
// the skeleton, and kept in the calibration file of the avatar's index.
#include <cstdio>
#include <cstring>

#include "ck/base/last_error.h"
#include "ck/base/library_version.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/calibration_file.h"

namespace ck {

void AvatarCalibration::FillCalibrationRecord(CalibrationData* out) {
  std::memset(out, 0, sizeof *out);
  storeBodyCalibration(bodyModel_->Calibration(), out);
  out->avatarIndex = avatar_.Index();
  // Names are shorter than 32 characters; the field keeps at most 63 and a zero.
  std::snprintf(out->avatarName, sizeof out->avatarName, "%.63s", avatar_.Name());
  avatar_.Settings().GetBodyDimensions(&out->bodyDimensions);
}

int AvatarCalibration::ApplyCalibrationRecord(const CalibrationData& record) {
  avatar_.Settings().SetBodyDimensions(record.bodyDimensions);
  // A name that is too long keeps the old name; the calibration still applies.
  const int named = avatar_.SetName(calibrationRecordName(record).c_str());
  bodyModel_->SetCalibration(bodyCalibrationOf(record));
  ApplyCalibrationData();
  const BodyCalibration applied = bodyModel_->Calibration();
  SetCalibrationReference(applied.primaryDirections.data(), applied.secondaryDirections.data());
  return named;
}

void AvatarCalibration::ApplyCalibrationData() {
  avatar_.Solving().ApplyCalibration();
  avatar_.Outputs().RebuildCurrentFormat();
}

void AvatarCalibration::SetCalibrationReference(const Eigen::Vector3f first[],
                                                const Eigen::Vector3f second[]) {
  avatar_.Outputs().SetCalibrationReference(first, second);
}

int AvatarCalibration::SaveCalibrationFile() {
  // Without an app data folder the file would land in whatever folder the process runs in.
  if (manager_.AppDataFolder()[0] == '\0') return 0;
  CalibrationData record;
  FillCalibrationRecord(&record);
  const int code = writeCalibrationFile(
      calibrationFilePath(manager_.AppDataFolder(), avatar_.Index()), record, libraryVersion());
  if (code != 0) {
    reportFailure(Status::Failure(code));
    return 0;
  }
  return 1;
}

int AvatarCalibration::LoadCalibrationFile() {
  if (manager_.AppDataFolder()[0] == '\0') return kErrCalibrationFileMissing;
  CalibrationData record;
  const int code =
      readCalibrationFile(calibrationFilePath(manager_.AppDataFolder(), avatar_.Index()), &record);
  if (code != 0) return code;
  // A file copied from another index carries that index: it is not this avatar's calibration.
  if (record.avatarIndex != avatar_.Index()) return 0;
  return ApplyCalibrationRecord(record);
}

}  // namespace ck
