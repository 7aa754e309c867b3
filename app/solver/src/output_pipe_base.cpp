/*
 * Connects the library's C callbacks to member functions. Construction registers four static
 * trampolines with this as their context and destruction clears them, so the object must stay at
 * its address in between. A trampoline casts the context back, works out the frame size or text
 * length and calls the matching On function.
 */
#include "tlcore/solver/output_pipe_base.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "CkLib.h"

namespace tlcore {
namespace solver {
namespace {

// Both frame headers are 64 bytes with their float count at byte 6, and the floats follow the
// header in the same block: the size covers both.
constexpr int kHeaderBytes = 64;
// Offset 6 is not aligned for a four-byte count, so FrameBytes copies the count out instead of
// reading it through a pointer.
constexpr int kCountAt = 6;

// Count is the width of the header's float count: two bytes for BVH frames, four for calculation
// frames. A count of 354 gives 64 + 4 * 354 = 1480 bytes.
template <typename Count>
int FrameBytes(const void* header, const float* data) {
  assert(data == nullptr || reinterpret_cast<const std::uint8_t*>(data) ==
                                static_cast<const std::uint8_t*>(header) + kHeaderBytes);
  (void)data;
  Count count = 0;
  std::memcpy(&count, static_cast<const std::uint8_t*>(header) + kCountAt, sizeof count);
  return kHeaderBytes + 4 * static_cast<int>(count);
}

}  // namespace

OutputPipeBase::OutputPipeBase() {
  // Here this is an OutputPipeBase pointer, the type the trampolines cast the void* back to; a
  // derived pointer could have another address.
  CkRegisterBvhDataBoardcastHandle(this, &OutputPipeBase::BvhDataTrampoline);
  CkRegisterCalculatedDataBoardcastHandle(this, &OutputPipeBase::CalculationDataTrampoline);
  CkRegisterActionRecognitionStringDataBoardcastHandle(
      this, &OutputPipeBase::ActionRecognitionTrampoline);
  CkRegisterBodyCenterMassCallback(this, &OutputPipeBase::CenterOfMassTrampoline);
}

OutputPipeBase::~OutputPipeBase() {
  CkRegisterBvhDataBoardcastHandle(this, nullptr);
  CkRegisterCalculatedDataBoardcastHandle(this, nullptr);
  CkRegisterActionRecognitionStringDataBoardcastHandle(this, nullptr);
  CkRegisterBodyCenterMassCallback(this, nullptr);
}

void OutputPipeBase::EnableCalculationDataBroadcast(bool enable) {
  CkEnableCalculationDataBoardcast(enable ? 1 : 0);
}

void OutputPipeBase::EnableBvhDataBroadcast(bool enable) {
  CkEnableBvhDataBoardcast(enable ? 1 : 0);
}

void OutputPipeBase::EnableActionRecognition(bool enable) {
  CkEnableActionRecognition(enable ? 1 : 0);
}

void OutputPipeBase::EnableBodyCenterMassDataBroadcast(bool enable) {
  CkEnableBodyCenterMassDataBoardcast(enable ? 1 : 0);
}

// The receiver gets the header's address and one size for header and floats together; the unnamed
// int is not passed on.
void OutputPipeBase::BvhDataTrampoline(void* self, int, const void* header, const float* data) {
  static_cast<OutputPipeBase*>(self)->OnBvhData(static_cast<const _tagBVH_PIPE_DATA_FRAME*>(header),
                                                FrameBytes<std::uint16_t>(header, data));
}

void OutputPipeBase::CalculationDataTrampoline(void* self, int, const void* header,
                                               const float* data) {
  static_cast<OutputPipeBase*>(self)->OnCalculationData(
      static_cast<const _tagQVX_PIPE_DATA_FRAME*>(header), FrameBytes<std::uint32_t>(header, data));
}

void OutputPipeBase::ActionRecognitionTrampoline(void* self, int avatar, const char* text) {
  // std::strlen needs a real string, so a null text ends here and reaches no listener.
  if (text == nullptr) return;
  static_cast<OutputPipeBase*>(self)->OnActionRecognition(avatar, text, std::strlen(text));
}

void OutputPipeBase::CenterOfMassTrampoline(void* self, int avatar, const char* text) {
  if (text == nullptr) return;
  static_cast<OutputPipeBase*>(self)->OnCenterOfMass(avatar, text, std::strlen(text));
}

}  // namespace solver
}  // namespace tlcore
