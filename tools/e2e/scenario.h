// The suit that the end-to-end runs simulate: every calibration posture, the actor turned away
// from the default facing, and (for the noisy runs) the sensor noise and gyro bias of a real suit.
#pragma once

#include "suitsim/suitsim.h"

namespace e2e {

// The actor faces 30 degrees away from the solver's default forward, so that the calibration has
// to find the body's direction.
constexpr double kScenarioHeadingDeg = 30;

// White noise on every orientation, acceleration and angular rate, and a constant rate bias per
// sensor (standard deviations).
suitsim::Imperfections suitNoise();

// Options for a clip excerpt (clipLength seconds from clipStart; negative plays to the end).
suitsim::Options scenarioOptions(bool noisy, double clipStart = 0, double clipLength = -1);

}  // namespace e2e
