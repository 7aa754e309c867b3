// Reads the 64-byte headers of the library's data frames as the output pipe hands them on: BVH
// data frames in the current layout (version 0x01010000) and in the older one (0x01000003, which
// the output settings' old-header switch selects), and calculation data frames. Every receiver of
// frames reads them here, so that each accepts both BVH layouts and none reads past a frame.
//
// Plain functions of the frame they are given; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tlcore/solver/records.h"

namespace tlcore {
namespace solver {

// What a data frame's header says, and where its values are. The values stay the library's:
// valid while the frame is.
struct DataFrameInfo {
  enum class Kind { kBvh, kBvhOldHeader, kCalculation };
  const unsigned char* header = nullptr;  // the frame's first byte
  Kind kind = Kind::kBvh;
  int avatar = -1;
  std::int32_t frameIndex = 0;
  // BVH frames: the channel layout. The rotation order is -1 in the older header, which has none.
  bool withDisplacement = false;
  bool withReference = false;  // six reference values come first
  int rotationOrder = -1;
  // The floats after the header: as many as the header says, but never more than the frame's
  // bytes hold.
  std::size_t valueCount = 0;
  const unsigned char* values = nullptr;

  // Value i (below valueCount), read without assuming the frame's alignment.
  float Value(std::size_t i) const;
  // The avatar name of the header (at most 31 characters).
  std::string AvatarName() const;
};

// Null when the bytes are no BVH data frame of either layout, or fewer than a header.
std::optional<DataFrameInfo> readBvhDataFrame(const _tagBVH_PIPE_DATA_FRAME* frame, int byteSize);
// Null when the bytes are no calculation data frame, or fewer than a header.
std::optional<DataFrameInfo> readCalculationDataFrame(const _tagQVX_PIPE_DATA_FRAME* frame,
                                                      int byteSize);

}  // namespace solver
}  // namespace tlcore
