/*
 * Compares solved frames with the recording's true motion and condenses the differences into
 * medians, 95th percentiles and contact ratios. One pass over the session picks the frames inside
 * the clip, gets their segment rotations from either the BVH channels or the solver's quaternions,
 * and collects errors per bone, for the root path and for the hip height. The percentiles are
 * taken after the pass, from the full lists. The text formatter only prints a finished set of
 * scores.
 */
#include "e2e/scores.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "ck/base/standard_bone_table.h"

namespace e2e {
namespace {

using Eigen::Quaterniond;
using Eigen::Vector2d;

// The value below which the given fraction of the values lie (nearest rank).
double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  // Of 10 values, fraction 0.5 gives rank 5 and index 4, and 0.95 gives rank 10 and index 9. The
  // fraction must be above 0, as 1 is taken off an unsigned rank.
  const size_t k =
      std::min(values.size() - 1, static_cast<size_t>(std::ceil(fraction * values.size())) - 1);
  std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
  return values[k];
}

// Eigen's constructor takes w first, although it stores w last, so q[0] is the w part.
Quaterniond quat(const suitsim::QuaternionF& q) { return Quaterniond(q[0], q[1], q[2], q[3]); }

// With nothing to count the ratio is a perfect 1, so a clip without contacts is not marked down.
double ratio(int part, int whole) { return whole > 0 ? static_cast<double>(part) / whole : 1.0; }

}  // namespace

// The pointer leads into segments and holds only until that vector changes; a bone without a
// scored frame gives null.
const SegmentError* Scores::segment(int bone) const {
  for (const SegmentError& s : segments)
    if (s.bone == bone) return &s;
  return nullptr;
}

Scores score(const suitsim::Recording& rec, const SessionResult& session, RotationSource source) {
  const suitsim::Segment& clip = clipSegment(rec);
  std::unique_ptr<BvhSkeleton> skeleton;
  if (source == RotationSource::kBvh) {
    skeleton = std::make_unique<BvhSkeleton>(session.hierarchy);
    // This equality keeps the channel lookup by frame index below in bounds.
    if (skeleton->channelCount() != session.channelCount ||
        session.bvhChannels.size() !=
            session.frames.size() * static_cast<size_t>(session.channelCount))
      throw suitsim::Error("the BVH data frames do not match their hierarchy");
  }

  Scores scores;
  std::vector<std::vector<double>> angles(ck::kSegmentCount);
  std::vector<double> all, root, height;
  bool started = false;
  Vector2d solvedStart = Vector2d::Zero(), trueStart = Vector2d::Zero(),
           lastTrue = Vector2d::Zero();
  int truePositive = 0, falsePositive = 0, falseNegative = 0;
  for (size_t f = 0; f < session.frames.size(); ++f) {
    const SolvedFrame& frame = session.frames[f];
    if (frame.sample < clip.firstSample || frame.sample >= clip.firstSample + clip.sampleCount ||
        frame.sample >= rec.sampleCount())
      continue;
    ++scores.frames;
    const suitsim::SampleTruth& truth = rec.truth[static_cast<size_t>(frame.sample)];
    const Rotations rotations =
        skeleton ? skeleton->globalRotations(
                       &session.bvhChannels[f * static_cast<size_t>(session.channelCount)])
                 : rotationsFromSolver(frame, session.primary, session.secondary);
    for (int b = 0; b < ck::kSegmentCount; ++b) {
      const suitsim::BoneTruth& bone = truth.bones[static_cast<size_t>(b)];
      if (!bone.placed) continue;
      // The angle ignores the sign of a quaternion, since q and -q are the same rotation, and so
      // stays within 0 to 180 degrees.
      const double deg = rotations[static_cast<size_t>(b)].angularDistance(
                             quat(bone.bvhOrientation).normalized()) *
                         180 / M_PI;
      angles[static_cast<size_t>(b)].push_back(deg);
      all.push_back(deg);
    }

    const suitsim::BoneTruth& hips = truth.bones[ck::kHips];
    const Vector2d solved(frame.hips[0], frame.hips[1]);
    const Vector2d real(hips.position[0], hips.position[1]);
    if (!started) {
      solvedStart = solved, trueStart = real, lastTrue = real;
      started = true;
    }
    scores.pathMetres += (real - lastTrue).norm();
    lastTrue = real;
    // Subtracting each path's own start removes a constant offset between the two origins. If the
    // solver has moved 1.0 m and the truth 0.9 m the same way, the error is 10 cm.
    const double error = ((solved - solvedStart) - (real - trueStart)).norm() * 100;
    root.push_back(error);
    // Overwritten on each scored frame, so the last one's error remains.
    scores.rootFinalCm = error;
    // Depth is measured down from hip height in both frames.
    height.push_back(std::fabs(frame.hips[2] - hips.position[2]) * 100);

    const bool solvedFeet[2] = {(frame.contacts >> ck::kRightFoot & 1u) != 0,
                                (frame.contacts >> ck::kLeftFoot & 1u) != 0};
    const bool trueFeet[2] = {truth.rightFootContact, truth.leftFootContact};
    for (int side = 0; side < 2; ++side) {
      // Each bool adds 0 or 1; a foot that is off the ground in both motions counts nowhere.
      truePositive += solvedFeet[side] && trueFeet[side];
      falsePositive += solvedFeet[side] && !trueFeet[side];
      falseNegative += !solvedFeet[side] && trueFeet[side];
    }
  }
  if (scores.frames == 0) throw suitsim::Error("no solved frame of the clip to score");
  for (int b = 0; b < ck::kSegmentCount; ++b) {
    const std::vector<double>& a = angles[static_cast<size_t>(b)];
    if (a.empty()) continue;
    scores.segments.push_back({b, percentile(a, 0.5), percentile(a, 0.95)});
  }
  scores.medianDeg = percentile(all, 0.5);
  scores.p95Deg = percentile(all, 0.95);
  scores.rootMedianCm = percentile(root, 0.5);
  scores.rootP95Cm = percentile(root, 0.95);
  scores.heightMedianCm = percentile(height, 0.5);
  scores.heightP95Cm = percentile(height, 0.95);
  // With 90 true positives, 10 false positives and 30 false negatives, precision is 0.9 and recall
  // 0.75.
  scores.contactPrecision = ratio(truePositive, truePositive + falsePositive);
  scores.contactRecall = ratio(truePositive, truePositive + falseNegative);
  return scores;
}

std::string formatScores(const Scores& s) {
  char line[256];
  std::string text;
  std::snprintf(
      line, sizeof line,
      "  %d frames. Segment orientation error: median %.1f deg, 95th percentile %.1f deg\n",
      s.frames, s.medianDeg, s.p95Deg);
  text += line;
  for (const SegmentError& e : s.segments) {
    std::snprintf(line, sizeof line, "    %-14s median %5.1f  p95 %5.1f deg\n",
                  ck::standardBoneName(e.bone), e.medianDeg, e.p95Deg);
    text += line;
  }
  std::snprintf(line, sizeof line,
                "  Root: horizontal error median %.1f cm, p95 %.1f cm, at the end %.1f cm over a "
                "%.1f m path; height error median %.1f cm, p95 %.1f cm\n",
                s.rootMedianCm, s.rootP95Cm, s.rootFinalCm, s.pathMetres, s.heightMedianCm,
                s.heightP95Cm);
  text += line;
  std::snprintf(line, sizeof line, "  Foot contacts: precision %.3f, recall %.3f\n",
                s.contactPrecision, s.contactRecall);
  text += line;
  return text;
}

}  // namespace e2e
