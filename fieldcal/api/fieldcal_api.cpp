// The exported C functions. No exception leaves them.
#include "core/calibration.h"
#include "fieldcal/fieldcal.h"

namespace {
// The two version words of this interface.
constexpr int kVersionFirst = 0x4000001;
constexpr int kVersionSecond = 0x1000001;
}  // namespace

extern "C" {

FIELDCAL_API bool field_cal(const FieldCalInput* input, FieldCalOutput* output,
                            const FieldCalParams* params) {
  return fieldcal::calibrate(input, output, params).accepted();
}

FIELDCAL_API bool get_lib_ver_info(int* first, int* second) {
  if (first == nullptr && second == nullptr) return false;
  if (first != nullptr) *first = kVersionFirst;
  if (second != nullptr) *second = kVersionSecond;
  return true;
}

}  // extern "C"
