// The solved motion scored against the motion it came from, over the clip: the orientation of
// every body segment, the root's trajectory and the foot contacts.
#pragma once

#include <string>
#include <vector>

#include "e2e/bvh_pose.h"
#include "e2e/session.h"

namespace e2e {

struct SegmentError {
  int bone = 0;
  double medianDeg = 0;  // geodesic angle between solved and true global orientation
  double p95Deg = 0;
};

struct Scores {
  int frames = 0;
  std::vector<SegmentError> segments;  // every body bone the clip places, in bone order
  double medianDeg = 0, p95Deg = 0;    // all those segments' frames together
  // The hips' horizontal path, both paths starting at the clip's first frame.
  double rootMedianCm = 0, rootP95Cm = 0, rootFinalCm = 0;
  double pathMetres = 0;  // how far the true hips travel horizontally
  // The hips' height above the ground (the solver's ground lies at the hip height).
  double heightMedianCm = 0, heightP95Cm = 0;
  // Foot contacts (bones 3 and 6) against the clip's ground contacts, over both feet.
  double contactPrecision = 0, contactRecall = 0;

  const SegmentError* segment(int bone) const;
};

enum class RotationSource {
  kSolver,  // the solver's quaternions and the calibration, as the BVH converter turns them
  kBvh,     // the BVH data frames' channel values
};

// Scores the frames of the session's clip. Throws suitsim::Error when there is nothing to score.
Scores score(const suitsim::Recording& rec, const SessionResult& session,
             RotationSource source = RotationSource::kSolver);

// A few lines for people: the figures and the worst segments.
std::string formatScores(const Scores& scores);

}  // namespace e2e
