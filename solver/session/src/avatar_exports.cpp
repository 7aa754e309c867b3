// The avatar's file exports: BVH motion, calculation data and one sensor's packets as text.
#include <bitset>
#include <cstdio>

#include "ck/base/last_error.h"
#include "ck/input/device_packet.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {

// A running export is closed in either case, so a call with stop at 0 restarts it into a new file
// and any other value just ends it with a null result.
const char* AvatarOutputs::ControlBvhExport(int stop) {
  bvhExporter_.Close();
  if (stop != 0) return nullptr;
  // File numbers start at 1: avatar 0 with displacement gives "BVHData_WithDisp_01".
  char baseName[64];
  const RoadHold frames(manager_);
  // Under the frame mutex the hierarchy and the channel count belong to the same BVH format.
  std::snprintf(baseName, sizeof baseName, "%s_%02d",
                withDisplacement_ == 1 ? "BVHData_WithDisp" : "BVHData", avatar_.Index() + 1);
  bvhExporter_.SetChannelCount(channelCount_);
  bvhExporter_.SetFolder(manager_.WorkingFolder());
  return bvhExporter_.OpenBvh(baseName);
}

const char* AvatarOutputs::ControlCalculationExport(int stop) {
  calcExporter_.Close();
  if (stop != 0) return nullptr;
  char baseName[64];
  std::snprintf(baseName, sizeof baseName, "%s_%02d", "CalculationData", avatar_.Index() + 1);
  calcExporter_.SetForwardDirection(avatar_.Calibration().GetBodyModel().Forward());
  // Counts the set bits of the prop mask: a mask of binary 101 means two props.
  calcExporter_.SetEnabledPropCount(
      static_cast<int>(std::bitset<32>(avatar_.Props().PropsWithSensor()).count()));
  calcExporter_.SetFolder(manager_.WorkingFolder());
  return calcExporter_.Open(baseName, 0);
}

const char* AvatarOutputs::ControlRawTextExport(int stop, int sensorId) {
  rawTextExporter_.Close();
  if (stop != 0) return nullptr;
  // The old export is already closed here, so asking for an unbound sensor leaves no text export
  // running.
  const int bone = avatar_.Input().Binding().BoneOfSensor(sensorId);
  if (!isValidBone(bone)) {
    reportFailure(Status::Failure(kErrSensorNotBound));
    return nullptr;
  }
  // Unlike the other exports this name keeps the index as it is: avatar 0 with sensor 7 gives
  // "RawData_Txt_Avatar_of_00_SensorId007".
  char baseName[64];
  std::snprintf(baseName, sizeof baseName, "RawData_Txt_Avatar_of_%02d_SensorId%03d",
                avatar_.Index(), sensorId);
  // Everything that describes the sensor and its records is set before Open, so the export starts
  // with the values of the new sensor and not those of the previous one.
  rawTextExporter_.SetAvatarIndex(avatar_.Index());
  rawTextExporter_.SetSensorId(sensorId);
  rawTextExporter_.SetBoneIndex(bone);
  rawTextExporter_.SetRecordSize(kRoutedRecordLength);
  rawTextExporter_.SetFrameTime(avatar_.Solving().Solver().GetKalmanParams()->framePeriod);
  rawTextExporter_.SetScaleTable(avatar_.Input().ScaleTable());
  rawTextExporter_.SetFolder(manager_.WorkingFolder());
  return rawTextExporter_.Open(baseName);
}

void AvatarOutputs::PushRawTextPacket(const std::uint8_t* packet) {
  // Called for each device packet before its binding is looked up, so the running test keeps the
  // usual case cheap.
  if (rawTextExporter_.IsRunning()) rawTextExporter_.PushRecordBytes(packet, kSensorPacketLength);
}

std::optional<BvhFileFinish> AvatarOutputs::CloseBvhMotion() { return bvhExporter_.CloseMotion(); }

}  // namespace ck
