/*
 * Passes output settings to the library as plain integers and keeps the format, reference and data
 * type choices in members. A selector outside its accepted range is remembered but not sent, so
 * the call leaves the library's setting alone.
 */
#include "tlcore/solver/output_settings_base.h"

#include "CkLib.h"

namespace tlcore {
namespace solver {

OutputSettingsBase::~OutputSettingsBase() = default;

void OutputSettingsBase::SetBvhDataFormat(bool withDisplacement, int rotationOrder) {
  // With a rotationOrder of 6 the library is not called at all, so withDisplacement does not reach
  // it either.
  if (rotationOrder >= 0 && rotationOrder <= 5) {
    CkSetBvhDataFormat(withDisplacement ? 1 : 0, rotationOrder);
  }
  withDisplacement_ = withDisplacement;
  rotationOrder_ = rotationOrder;
}

void OutputSettingsBase::SetBvhDataWithReference(bool withReference) {
  CkSetBvhDataWithReference(withReference ? 1 : 0);
  withReference_ = withReference;
}

void OutputSettingsBase::SetCalculatedQuaternionDataType(int type) {
  if (type >= 0 && type <= 4) CkSetCalculatedQuaternionDataType(type);
  quaternionDataType_ = type;
}

void OutputSettingsBase::SetCalculatedAccelerationDataType(int type) {
  if (type == 0 || type == 1) CkSetCalculatedAccelerationDataType(type);
  accelerationDataType_ = type;
}

void OutputSettingsBase::SetCalculatedGyroDataType(int type) {
  if (type == 0 || type == 1) CkSetCalculatedGyroDataType(type);
  gyroDataType_ = type;
}

void OutputSettingsBase::SetDataOutputFrequencyRatio(int ratio) {
  // The ratio goes to the library as given and is not kept here.
  CkSetDataOutputFrequencyRatio(ratio);
}

void OutputSettingsBase::CompatibleOldBvhHeaderStruct(bool enable) {
  CkCompatibleOldBvhHeaderStruct(enable ? 1 : 0);
}

}  // namespace solver
}  // namespace tlcore
