// Contact debounce over stored frames: removes one-frame flickers of the foot contacts and cuts
// every foot contact that ends inside the range short by the feet-contact optimisation level.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ck/solving/stored_frame.h"

namespace ck {

class QuiverOff {
 public:
  using FrameList = StoredFrameList;

  // Inclusive range start..end; the caller keeps 0 <= start <= end < frames.size().
  void FillSingleFrameGaps(FrameList& frames, int start, int end, int bit) const;
  // Gap pass for the left foot, then the right foot.
  void Debounce(FrameList& frames, int start, int end) const;
  // Each foot contact ending inside the range loses its last `level` frames.
  void DebounceFrames(FrameList& frames, int start, int end) const;

  std::uint32_t level = 0;
};

// The cleaning run of the stored frames: nothing at level 0 or for a start past the last frame;
// an end past the last frame is taken as the last frame.
void debounceContacts(QuiverOff::FrameList& frames, int start, int end, std::uint32_t level);

}  // namespace ck
