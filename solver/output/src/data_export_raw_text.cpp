/*
 * Writes one sensor's samples as tab-separated text. Open writes the title lines and column names,
 * then marks the export as running. Each packet given to WriteRecord is filtered by sensor,
 * decoded into two samples, scaled for the bone and printed as two rows. The quaternion states
 * reset in the constructor are carried from packet to packet.
 */
#include "ck/output/data_export_raw_text.h"

#include <cstdio>

#include "ck/base/library_version.h"
#include "ck/base/standard_bone_table.h"
#include "platform/clock.h"

namespace ck {

DataExportRawText::DataExportRawText() { ResetLastGoodQuaternions(quaternionStates_); }

DataExportRawText::~DataExportRawText() { Close(); }

const char* DataExportRawText::Open(const char* baseName) {
  if (DataExport::Open(baseName, 0) == nullptr) return nullptr;
  if (!WriteHeader()) {
    AbortOpen();
    return nullptr;
  }
  MarkRunning();
  return Path();
}

bool DataExportRawText::WriteHeader() {
  std::FILE* file = File();
  const LibraryVersion v = libraryVersion();
  char recordTime[50];
  platform::localTimeText(recordTime, sizeof recordTime);
  std::fputs("TXT\n", file);
  std::fprintf(file, "Lib Version: %d.%d.%d.%d\n", v.major, v.minor, v.build, v.revision);
  // The time text carries its own line break, so an empty line follows.
  std::fprintf(file, "Record time: %s\n", recordTime);
  std::fprintf(file, "Frame time: %f\n", frameTime_);
  std::fputs("FrameId\tSensorId\tAccX\tAccY\tAccZ\tGyrX\tGyrY\tGyrZ\tQuatW\tQuatX\tQuatY\tQuatZ\n",
             file);
  // The single prints above are not checked; the stream's error flag stays set after a failure, so
  // this one test covers them all.
  return std::fflush(file) == 0 && std::ferror(file) == 0;
}

void DataExportRawText::WriteRecord(const void* record, int) {
  const auto* packet = static_cast<const std::uint8_t*>(record);
  // One byte holds the frame id, so the printed ids stay within 0 to 255.
  const int frameId = packet[kFrameIdOffset];
  const int sensorId = packet[3];
  // Tested before decoding, so packets of other sensors leave the quaternion states untouched.
  if (sensorId != sensorId_) return;
  DecodedSample samples[2];
  DecodeSensorPayload(quaternionStates_, static_cast<std::uint8_t>(sensorId),
                      packet + kPayloadOffset, samples);
  // Decoding comes before this test, so the states follow the sensor even while no avatar or valid
  // bone is set and nothing is printed.
  if (avatarIndex_ == -1 || !isValidBone(boneIndex_)) return;
  // Both rows repeat the packet's ids: frame 7 of sensor 5 gives two rows that start with 7 and 5.
  for (const DecodedSample& s : samples) {
    float acceleration[3];
    float gyro[3];
    RawToAcceleration(scaleTable_, boneIndex_, s.rawAcceleration, acceleration);
    RawToAngularVelocity(scaleTable_, boneIndex_, s.rawAngularRate, gyro);
    if (std::fprintf(
            File(),
            "%d\t%d\t%0.4f\t%0.4f\t%0.4f\t%0.4f\t%0.4f\t%0.4f\t%0.4f\t%0.4f\t%0.4f\t%0.4f\n",
            frameId, sensorId, static_cast<double>(acceleration[0]),
            static_cast<double>(acceleration[1]), static_cast<double>(acceleration[2]),
            static_cast<double>(gyro[0]), static_cast<double>(gyro[1]),
            static_cast<double>(gyro[2]), static_cast<double>(s.quaternion[0]),
            static_cast<double>(s.quaternion[1]), static_cast<double>(s.quaternion[2]),
            static_cast<double>(s.quaternion[3])) < 0) {
      NoteWriteFailure();
    }
  }
}

}  // namespace ck
