// Whether the stored frames of a recording fit in the memory the process can get, judged before
// the recording is solved (and before anything of the recording open now is dropped).
#pragma once

#include <cstdint>
#include <vector>

#include "ck/output/raw_frame_counter.h"

namespace ck {

class MultiAvatarManager;

// Estimated bytes of the stored frames that pre-calculating these records makes: per avatar its
// frames (two per device frame) times the estimated size of a frame with the bones that carry
// data (the body segments, the finger roots that follow the hands, and every other bone with a
// sensor).
std::uint64_t storedFramesNeed(const RawFrameLayout& layout,
                               const std::vector<std::uint8_t>& frameBytes);

// Bytes the stored frames of every avatar hold now. Takes the frame road lock.
std::uint64_t storedFramesHeld(MultiAvatarManager& manager);

// need fits in the room the process has, with freed bytes given back first.
bool fitsInMemory(std::uint64_t need, std::uint64_t freed);

}  // namespace ck
