/*
 * Cleans the foot contact bits of a range of calculated frames in place. debounceContacts checks
 * the range, then runs three passes: fill single-frame changes, cut the tail of each contact, and
 * fill again. Both feet are handled independently, one bit at a time.
 */
#include "ck/solving/quiver_off.h"

#include "ck/base/standard_bone_table.h"

namespace ck {
namespace {

bool bitOf(const CalculatedFrame& frame, int bit) {
  return ((frame.contactFlags >> bit) & 1u) != 0;
}

void setBit(CalculatedFrame& frame, int bit, bool on) {
  if (on) {
    frame.contactFlags |= 1u << bit;
  } else {
    frame.contactFlags &= ~(1u << bit);
  }
}

}  // namespace

void QuiverOff::FillSingleFrameGaps(FrameList& frames, int start, int end, int bit) const {
  bool cur = bitOf(*frames[static_cast<std::size_t>(start)], bit);
  for (int i = start + 1; i <= end; ++i) {
    CalculatedFrame& frame = *frames[static_cast<std::size_t>(i)];
    const bool v = bitOf(frame, bit);
    // A change in the last frame has no following frame to confirm or refute it.
    if (v == cur || i + 1 > end) continue;
    // The next frame decides: in 0 1 0 the middle frame goes back to 0, while in 0 1 1 the change
    // is accepted and cur becomes 1.
    if (bitOf(*frames[static_cast<std::size_t>(i + 1)], bit) == cur) {
      setBit(frame, bit, cur);
    } else {
      cur = v;
    }
  }
}

void QuiverOff::Debounce(FrameList& frames, int start, int end) const {
  FillSingleFrameGaps(frames, start, end, kLeftFoot);
  FillSingleFrameGaps(frames, start, end, kRightFoot);
}

void QuiverOff::DebounceFrames(FrameList& frames, int start, int end) const {
  for (const int bit : {kRightFoot, kLeftFoot}) {
    bool cur = bitOf(*frames[static_cast<std::size_t>(start)], bit);
    std::uint32_t run = 0;
    for (int j = start; j <= end; ++j) {
      // Clearing only ever reaches earlier frames, so frame j is read unchanged.
      const bool v = bitOf(*frames[static_cast<std::size_t>(j)], bit);
      if (v != cur) {
        // run is above zero just when a contact ends here. With level 2 and contact in frames 3 to
        // 7, frame 8 clears 7 and 6. A contact still open at end is not cut.
        if (run > 0 && level > 0) {
          // Signed 64-bit arithmetic lets the lower bound fall below zero, where k >= 0 stops the
          // loop.
          for (long long k = j - 1; k >= static_cast<long long>(j) - level && k >= 0; --k) {
            setBit(*frames[static_cast<std::size_t>(k)], bit, false);
          }
        }
        run = 0;
        cur = v;
      }
      if (v) ++run;
    }
  }
}

void debounceContacts(QuiverOff::FrameList& frames, int start, int end, std::uint32_t level) {
  const int last = static_cast<int>(frames.size()) - 1;
  if (level == 0 || start < 0 || start > last) return;
  if (end > last) end = last;
  if (end < start) return;
  QuiverOff quiver;
  quiver.Debounce(frames, start, end);
  quiver.level = level;
  quiver.DebounceFrames(frames, start, end);
  // Cutting can leave a contact one frame long: level 2 turns frames 3 to 5 into frame 3 alone,
  // which this pass removes.
  quiver.Debounce(frames, start, end);
}

}  // namespace ck
