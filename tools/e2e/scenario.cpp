/*
 * Builds the simulator options for a clip excerpt, with a fixed heading and, on request, the
 * sensor noise of a suit.
 */
#include "e2e/scenario.h"

namespace e2e {

suitsim::Imperfections suitNoise() {
  suitsim::Imperfections noise;
  noise.orientationNoiseDeg = 0.5;
  noise.accelerationNoise = 0.02;
  noise.angularRateNoise = 0.02;
  noise.gyroBias = 0.02;
  return noise;
}

suitsim::Options scenarioOptions(bool noisy, double clipStart, double clipLength) {
  suitsim::Options options;
  options.headingDeg = kScenarioHeadingDeg;
  options.clipStart = clipStart;
  options.clipLength = clipLength;
  // Without noise the simulator's default imperfections stay.
  if (noisy) options.imperfections = suitNoise();
  return options;
}

}  // namespace e2e
