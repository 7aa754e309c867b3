// Writes the samples of one chosen sensor of an avatar to a tab-separated text file for
// inspection: each packet of that sensor gives two lines (frame id, sensor id, acceleration,
// angular rate, orientation), in physical units.
#pragma once

#include <atomic>

#include "ck/input/sensor_payload.h"
#include "ck/input/sensor_scale_table.h"
#include "ck/output/data_export.h"

namespace ck {

class DataExportRawText : public DataExport {
 public:
  DataExportRawText();
  ~DataExportRawText() override;

  void SetAvatarIndex(int index) { avatarIndex_ = index; }
  // The sensor whose packets are written and the bone it is bound to; set before opening.
  void SetSensorId(int sensorId) { sensorId_ = sensorId; }
  void SetBoneIndex(int bone) { boneIndex_ = bone; }
  void SetFrameTime(double seconds) { frameTime_ = seconds; }
  // The avatar's unit conversions as they stand when the export starts; the writer thread reads
  // this copy, never the avatar's live table.
  void SetScaleTable(const SensorScaleTable& table) { scaleTable_ = table; }

  // Base open in text, then the header.
  const char* Open(const char* baseName);

 protected:
  void WriteRecord(const void* record, int size) override;

 private:
  using DataExport::Open;
  bool WriteHeader();

  std::atomic<int> avatarIndex_{-1};
  // Each sensor's previous orientation for the payload decoder; only the writer uses it.
  LastGoodQuaternions quaternionStates_;
  double frameTime_ = 1.0 / 96.0;
  int sensorId_ = 0;
  int boneIndex_ = -1;
  SensorScaleTable scaleTable_;
};

}  // namespace ck
