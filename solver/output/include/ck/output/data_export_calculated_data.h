// Writes an avatar's calculation data (per output bone: position, velocity, orientation,
// acceleration and angular rate, plus the two foot contacts) to a tab-separated text file, one
// line per frame.
#pragma once

#include <vector>

#include "ck/base/vector_math.h"
#include "ck/output/data_export.h"

namespace ck {

class DataExportCalculatedData : public DataExport {
 public:
  static constexpr int kBodyOutputBones = 59;
  static constexpr int kMaxProps = 7;
  static constexpr int kValuesPerBone = 16;
  // The two contact values follow the 21st output bone.
  static constexpr int kContactBoneCount = 21;
  static constexpr int kFirstContactValue = kContactBoneCount * kValuesPerBone;  // 336

  DataExportCalculatedData();
  ~DataExportCalculatedData() override;

  // What the header shows; the avatar sets both before each open. The number of enabled props
  // decides the output bones (59 + props) and so the values of every line.
  void SetForwardDirection(const Eigen::Vector3f& forward) { forward_ = forward; }
  void SetEnabledPropCount(int count);

  // Base open, then the header. The line layout is fixed here for the whole export.
  const char* Open(const char* baseName, int binary) override;

  // Values of one line for a count of output bones.
  static int ValueCount(int bones) { return bones * kValuesPerBone + 2; }
  int BoneCount() const { return kBodyOutputBones + enabledProps_; }

 protected:
  void WriteRecord(const void* record, int size) override;

 private:
  bool WriteHeader();

  Eigen::Vector3f forward_{0, 1, 0};
  int enabledProps_ = 0;
  int exportValueCount_ = 0;
  std::vector<char> line_;
};

}  // namespace ck
