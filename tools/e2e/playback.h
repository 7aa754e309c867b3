// A raw recording played back through CkLib: raw-file mode, open, pre-calculate, play to the end,
// and every played frame collected as the library hands it out, as a live session collects them.
#pragma once

#include <string>

#include "e2e/session.h"

namespace e2e {

struct PlaybackOptions {
  float speed = 100;            // times the recorded pace
  double timeoutSeconds = 300;  // the longest wait for the end of the recording
  // The feet-contact optimisation level of the pre-calculation (CkSetFeetContactOptimizationLevel);
  // negative keeps the library's.
  int contactLevel = -1;
};

// Plays the recording of a session whose first recorded sample is firstSample (the frames'
// sample numbers count from it). Returns to live mode afterwards. The library must hold the
// session's avatar; opening the file replaces it with the recorded one.
SessionResult playRawRecording(const std::string& path, int firstSample,
                               const PlaybackOptions& options = {});

}  // namespace e2e
