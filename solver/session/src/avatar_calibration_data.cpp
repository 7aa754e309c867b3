// The calibration record of an avatar: filled from and applied to the body model, the solver and
// the skeleton, and kept in the calibration file of the avatar's index.
#include <cstdio>
#include <cstring>

#include "ck/base/last_error.h"
#include "ck/base/library_version.h"
#include "ck/output/bvh_joint_node.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/calibration_file.h"

namespace ck {

void Avatar::FillCalibrationRecord(CalibrationData* out) {
  std::memset(out, 0, sizeof *out);
  storeBodyCalibration(bodyModel_->Calibration(), out);
  out->avatarIndex = index_;
  // Names are shorter than 32 characters; the field keeps at most 63 and a zero.
  std::snprintf(out->avatarName, sizeof out->avatarName, "%.63s", name_);
  GetBodyDimensions(&out->bodyDimensions);
}

void Avatar::ApplyCalibrationRecord(const CalibrationData& record) {
  SetBodyDimensions(record.bodyDimensions);
  // A name that is too long leaves error 503 and the old name; the calibration still applies.
  SetName(calibrationRecordName(record).c_str());
  bodyModel_->SetCalibration(bodyCalibrationOf(record));
  ApplyCalibrationData();
  const BodyCalibration applied = bodyModel_->Calibration();
  SetCalibrationReference(applied.primaryDirections.data(), applied.secondaryDirections.data());
}

void Avatar::ApplyCalibrationData() {
  solver_->ApplyCalibration();
  SetBvhFormat(withDisplacement_, rotationOrder_);
}

void Avatar::SetCalibrationReference(const Eigen::Vector3f first[],
                                     const Eigen::Vector3f second[]) {
  boneTransforms_.BuildCalibrationReference(first, second);
}

int Avatar::SaveCalibrationFile() {
  // Without an app data folder the file would land in whatever folder the process runs in.
  if (manager_.AppDataFolder()[0] == '\0') return 0;
  CalibrationData record;
  FillCalibrationRecord(&record);
  const int code = writeCalibrationFile(calibrationFilePath(manager_.AppDataFolder(), index_),
                                        record, libraryVersion());
  if (code != 0) {
    setLastError(code);
    return 0;
  }
  return 1;
}

int Avatar::LoadCalibrationFile() {
  if (manager_.AppDataFolder()[0] == '\0') return setLastError(kErrCalibrationFileMissing);
  CalibrationData record;
  const int code =
      readCalibrationFile(calibrationFilePath(manager_.AppDataFolder(), index_), &record);
  if (code != 0) return setLastError(code);
  // A file copied from another index carries that index: it is not this avatar's calibration.
  if (record.avatarIndex == index_) ApplyCalibrationRecord(record);
  return 0;
}

float Avatar::GetBoneLength(int bone) {
  if (BodyModel::IsPropBone(bone) && !binding_.HasSensor(bone)) {
    setLastError(kErrNoBoneLength);
    return 0.0f;
  }
  float length = 0.0f;
  {
    // Prop joints come and go with the format under the frame mutex.
    const RoadHold frames(manager_);
    length = GetBvhJointLength(skeleton_.get(), bone);
  }
  if (bone == kRightFoot || bone == kLeftFoot) length /= 0.3f;
  return length;
}

}  // namespace ck
