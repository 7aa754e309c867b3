// The avatar's file exports: BVH motion, calculation data and one sensor's packets as text.
#include <bitset>
#include <cstdio>

#include "ck/base/last_error.h"
#include "ck/input/device_packet.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {

const char* Avatar::ControlBvhExport(int stop) {
  bvhExporter_.Close();
  if (stop != 0) return nullptr;
  char baseName[64];
  const RoadHold frames(manager_);
  // Under the frame mutex the hierarchy and the channel count belong to the same BVH format.
  std::snprintf(baseName, sizeof baseName, "%s_%02d",
                withDisplacement_ == 1 ? "BVHData_WithDisp" : "BVHData", index_ + 1);
  bvhExporter_.SetChannelCount(channelCount_);
  bvhExporter_.SetFolder(manager_.WorkingFolder());
  return bvhExporter_.OpenBvh(baseName);
}

const char* Avatar::ControlCalculationExport(int stop) {
  calcExporter_.Close();
  if (stop != 0) return nullptr;
  char baseName[64];
  std::snprintf(baseName, sizeof baseName, "%s_%02d", "CalculationData", index_ + 1);
  calcExporter_.SetForwardDirection(bodyModel_->Forward());
  calcExporter_.SetEnabledPropCount(static_cast<int>(std::bitset<32>(PropsWithSensor()).count()));
  calcExporter_.SetFolder(manager_.WorkingFolder());
  return calcExporter_.Open(baseName, 0);
}

const char* Avatar::ControlRawTextExport(int stop, int sensorId) {
  rawTextExporter_.Close();
  if (stop != 0) return nullptr;
  const int bone = binding_.BoneOfSensor(sensorId);
  if (!isValidBone(bone)) {
    setLastError(kErrSensorNotBound);
    return nullptr;
  }
  char baseName[64];
  std::snprintf(baseName, sizeof baseName, "RawData_Txt_Avatar_of_%02d_SensorId%03d", index_,
                sensorId);
  rawTextExporter_.SetAvatarIndex(index_);
  rawTextExporter_.SetSensorId(sensorId);
  rawTextExporter_.SetBoneIndex(bone);
  rawTextExporter_.SetRecordSize(kRoutedRecordLength);
  rawTextExporter_.SetFrameTime(solver_->GetKalmanParams()->framePeriod);
  rawTextExporter_.SetScaleTable(scaleTable_);
  rawTextExporter_.SetFolder(manager_.WorkingFolder());
  return rawTextExporter_.Open(baseName);
}

void Avatar::CaptureSolverSnapshot(Eigen::Vector3f* rootPosition, IntegralState* state) {
  const RoadHold frames(manager_);
  const double* root = solver_->Snapshot().Current().data();
  *rootPosition = Eigen::Vector3f{static_cast<float>(root[0]), static_cast<float>(root[1]),
                                  static_cast<float>(root[2])};
  CaptureIntegralState(state);
}

void Avatar::PushRawTextPacket(const std::uint8_t* packet) {
  if (rawTextExporter_.IsRunning()) rawTextExporter_.PushRecordBytes(packet, kSensorPacketLength);
}

std::optional<BvhFileFinish> Avatar::CloseBvhMotion() { return bvhExporter_.CloseMotion(); }

}  // namespace ck
