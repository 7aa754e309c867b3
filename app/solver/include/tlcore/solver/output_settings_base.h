// The library's output formats. Each setter applies a valid value to the library and keeps the
// value in any case; the initial values are not sent at construction (the library's own defaults
// for the acceleration and gyro types differ from these).
#pragma once

namespace tlcore {
namespace solver {

class OutputSettingsBase {
 public:
  OutputSettingsBase() = default;
  OutputSettingsBase(const OutputSettingsBase&) = delete;
  OutputSettingsBase& operator=(const OutputSettingsBase&) = delete;

  // Rotation orders 0 to 5 reach the library.
  virtual void SetBvhDataFormat(bool withDisplacement, int rotationOrder);
  virtual void SetBvhDataWithReference(bool withReference);
  // Types 0 to 4 reach the library.
  virtual void SetCalculatedQuaternionDataType(int type);
  // Types 0 and 1 reach the library.
  virtual void SetCalculatedAccelerationDataType(int type);
  virtual void SetCalculatedGyroDataType(int type);
  virtual ~OutputSettingsBase();

  void SetDataOutputFrequencyRatio(int ratio);
  void CompatibleOldBvhHeaderStruct(bool enable);

  bool IsWithDisplacement() const { return withDisplacement_; }
  int GetRotationOrder() const { return rotationOrder_; }
  bool IsWithReference() const { return withReference_; }
  int GetCalculatedQuaternionDataType() const { return quaternionDataType_; }
  int GetCalculatedAccelerationDataType() const { return accelerationDataType_; }
  int GetCalculatedGyroDataType() const { return gyroDataType_; }

 private:
  bool withDisplacement_ = true;
  int rotationOrder_ = 1;
  bool withReference_ = false;
  int quaternionDataType_ = 0;
  int accelerationDataType_ = 0;
  int gyroDataType_ = 0;
};

}  // namespace solver
}  // namespace tlcore
