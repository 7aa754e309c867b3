/*
 * Passes text to stderr unchanged, adding no newline, and ignores null text.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void debugOutput(const char* text) {
  if (text == nullptr || std::getenv("CKLIB_DEBUG_OUTPUT") == nullptr) return;
  std::fputs(text, stderr);
}

}  // namespace platform
