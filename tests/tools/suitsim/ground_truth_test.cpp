// The ground truth beside the packets: foot contacts, the BVH frame and the truth file.
#include <gtest/gtest.h>

#include <sstream>

#include "suitsim/output_files.h"
#include "suitsim_fixture.h"

namespace {

using namespace suitsimtest;
using Eigen::Vector3d;

const suitsim::Recording& jumps() {
  static const suitsim::Recording rec = [] {
    suitsim::Options options = shortRun(7.0);
    options.postures = {suitsim::Posture::TPose};
    return suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);
  }();
  return rec;
}

// A foot touches while it stands still near the ground: never in the flight of a jump, and both
// stand between the jumps. The clip's first seconds hold four forward jumps.
TEST(SuitSimTruth, FeetTouchBetweenJumpsAndNeverInFlight) {
  const suitsim::Recording& rec = jumps();
  int flights = 0;
  bool airborne = false;
  for (const suitsim::SampleTruth& t : rec.truth) {
    const double right = rec.hipHeight - t.bones[ck::kRightFoot].position[2];
    const double left = rec.hipHeight - t.bones[ck::kLeftFoot].position[2];
    if (right > 0.2 && left > 0.2) {
      EXPECT_FALSE(t.rightFootContact || t.leftFootContact) << "t " << t.time;
      if (!airborne) ++flights;
      airborne = true;
    } else if (right < 0.1 && left < 0.1) {
      airborne = false;
    }
    if (t.rightFootContact) {
      EXPECT_LT(right, 0.15) << "t " << t.time;
    }
  }
  EXPECT_GE(flights, 3);
  int bothDown = 0;
  for (const suitsim::SampleTruth& t : rec.truth)
    bothDown += t.rightFootContact && t.leftFootContact;
  EXPECT_GT(bothDown, rec.sampleCount() / 4);
}

// The ground is the floor the feet stand on through the whole clip: a capture glitch that dips a
// toe below the floor for a few frames near the end of 01_01 must not lower it for every frame.
TEST(SuitSimTruth, FeetTouchTheFloorThroughoutTheWholeClip) {
  suitsim::Options options;
  options.postures = {suitsim::Posture::TPose};
  const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);
  const suitsim::Segment& clip = rec.segments.back();
  ASSERT_EQ(clip.kind, suitsim::Segment::kClip);
  // Every 4 s stretch holds a landing and a stand between jumps.
  const int stretch = 4 * rec.rate;
  for (int first = clip.firstSample; first + stretch <= clip.firstSample + clip.sampleCount;
       first += stretch) {
    int bothDown = 0;
    for (int k = first; k < first + stretch; ++k)
      bothDown += rec.truth[static_cast<size_t>(k)].rightFootContact &&
                  rec.truth[static_cast<size_t>(k)].leftFootContact;
    EXPECT_GT(bothDown, stretch / 5)
        << "from " << rec.truth[static_cast<size_t>(first)].time << " s";
  }
}

// The BVH frame is the solver frame with y up, in centimetres, the ground at y = 0 (the library
// writes a solver point (x, y, z) as (x, hipHeight - z, y)); the orientations are the same turn
// in the other axes.
TEST(SuitSimTruth, BvhFrameMatchesTheSolverFrame) {
  const suitsim::Recording& rec = jumps();
  const Eigen::Quaterniond toSolver(Eigen::AngleAxisd(-M_PI / 2, Vector3d::UnitX()));
  for (int k = 0; k < rec.sampleCount(); k += 37)
    for (const suitsim::BoneTruth& b : rec.truth[static_cast<size_t>(k)].bones) {
      if (!b.placed) continue;
      const Vector3d p = vec(b.position);
      EXPECT_LT((vec(b.bvhPosition) - 100 * Vector3d(p.x(), rec.hipHeight - p.z(), p.y())).norm(),
                1e-3);
      const Eigen::Quaterniond solver = toSolver * quat(b.bvhOrientation) * toSolver.conjugate();
      EXPECT_LT(angleBetween(solver, quat(b.orientation)), 1e-5);
    }
}

TEST(SuitSimTruth, TruthFileDescribesTheRecordingAndHasARowPerBoneAndSample) {
  suitsim::Options options = shortRun(0.2);
  options.postures = {suitsim::Posture::APose};
  const suitsim::Recording rec =
      suitsim::simulate(jumpsClip(), suitsim::builtinJointMap(), options);
  std::ostringstream out;
  suitsim::writeTruth(rec, out);
  std::istringstream in(out.str());
  std::string line;
  int comments = 0, rows = 0, sensors = 0;
  std::string header;
  while (std::getline(in, line)) {
    if (line[0] == '#') {
      ++comments;
      sensors += line.rfind("# sensor ", 0) == 0;
    } else if (header.empty()) {
      header = line;
    } else {
      ++rows;
    }
  }
  EXPECT_EQ(sensors, 17);
  EXPECT_EQ(header.rfind("sample,time_s,bone,name,qw,qx,qy,qz,x_m,y_m,z_m,", 0), 0u);
  EXPECT_NE(out.str().find("# segment hold A pose first 0 count 148"), std::string::npos);
  int placed = 0;
  for (const suitsim::BoneTruth& b : rec.truth[0].bones) placed += b.placed;
  EXPECT_EQ(placed, 20);  // Spine3 has no joint of its own in these clips
  EXPECT_EQ(rows, placed * rec.sampleCount());
  EXPECT_NE(out.str().find("\n0,0,3,RightFoot,1,0,0,0,"), std::string::npos);
}

}  // namespace
