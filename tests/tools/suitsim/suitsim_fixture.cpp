/*
 * Keeps one loaded clip in a function static and makes options that differ only in clip length.
 */
#include "suitsim_fixture.h"

namespace suitsimtest {

const suitsim::Clip& jumpsClip() {
  static const suitsim::Clip clip = suitsim::loadClip(suitsim::clipPath("01_01.bvh"));
  return clip;
}

suitsim::Options shortRun(double clipSeconds) {
  suitsim::Options options;
  options.clipLength = clipSeconds;
  return options;
}

}  // namespace suitsimtest
