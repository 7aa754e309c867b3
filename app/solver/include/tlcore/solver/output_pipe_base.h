// The library's four data broadcasts: BVH data frames, calculation data frames, action
// recognition texts and centre-of-mass texts. The library calls them on the solving thread
// inside its solve; the frames are the library's, valid during the call only.
#pragma once

#include <cstddef>

#include "tlcore/solver/records.h"

namespace tlcore {
namespace solver {

class OutputPipeBase {
 public:
  // Registers the four callbacks with this object; the destructor unregisters them.
  OutputPipeBase();
  virtual ~OutputPipeBase();
  OutputPipeBase(const OutputPipeBase&) = delete;
  OutputPipeBase& operator=(const OutputPipeBase&) = delete;

  // The library-wide switches of the broadcasts.
  virtual void EnableCalculationDataBroadcast(bool enable);
  virtual void EnableBvhDataBroadcast(bool enable);
  virtual void EnableActionRecognition(bool enable);
  virtual void EnableBodyCenterMassDataBroadcast(bool enable);

  // A frame with its size in bytes: the 64-byte header and the floats that follow it.
  virtual void OnBvhData(const _tagBVH_PIPE_DATA_FRAME* frame, int byteSize) = 0;
  virtual void OnCalculationData(const _tagQVX_PIPE_DATA_FRAME* frame, int byteSize) = 0;
  virtual void OnActionRecognition(int avatar, const char* text, std::size_t length) = 0;
  virtual void OnCenterOfMass(int avatar, const char* text, std::size_t length) = 0;

  // The library's callbacks; the user data is the registering object.
  static void BvhDataTrampoline(void* self, int avatar, const void* header, const float* data);
  static void CalculationDataTrampoline(void* self, int avatar, const void* header,
                                        const float* data);
  static void ActionRecognitionTrampoline(void* self, int avatar, const char* text);
  static void CenterOfMassTrampoline(void* self, int avatar, const char* text);
};

}  // namespace solver
}  // namespace tlcore
