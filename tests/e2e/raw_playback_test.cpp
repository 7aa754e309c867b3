// The session recorded to a raw file through the library, then opened, pre-calculated and played
// back through it: the played frames are the live ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "CkLib.h"
#include "e2e/bvh_pose.h"
#include "e2e/playback.h"
#include "e2e/scenario.h"
#include "e2e/scores.h"
#include "e2e/session.h"
#include "support/ck_fixture.h"
#include "support/temp_folder.h"

namespace {

struct Difference {
  double worstDeg = 0;     // any body segment's orientation, BVH data frames
  double worstHipsCm = 0;  // the solver's hips
  int contactFrames = 0;   // frames whose contacts differ
  int compared = 0;
};

class RawPlayback : public CkLibTest {
 protected:
  // Records the clip excerpt live, then plays the recording back.
  void RecordAndPlay(double clipSeconds, int contactLevel) {
    rec_ = suitsim::simulate(suitsim::clipPath("01_01.bvh"),
                             e2e::scenarioOptions(false, 0, clipSeconds));
    e2e::SessionOptions options;
    options.outputFolder = folder_.Path();
    options.exportRaw = true;
    live_ = e2e::runSession(rec_, options);
    ASSERT_EQ(live_.error, "");
    // The recording starts with the device frame after the one that opened it.
    recordedFrames_ = rec_.deviceFrameCount() + 1 - (e2e::clipSegment(rec_).firstSample / 2 + 1);
    const int firstSample = 2 * (rec_.deviceFrameCount() + 1 - recordedFrames_);
    e2e::PlaybackOptions playback;
    playback.contactLevel = contactLevel;
    played_ = e2e::playRawRecording(live_.rawPath, firstSample, playback);
    ASSERT_EQ(played_.error, "");
  }

  // Every played frame against the live frame of its sample. The flush frame at the end of the
  // recording repeats the last sample and was never solved live.
  Difference Compare() const {
    std::vector<int> liveFrame(static_cast<size_t>(rec_.sampleCount()), -1);
    for (size_t i = 0; i < live_.frames.size(); ++i)
      liveFrame[static_cast<size_t>(live_.frames[i].sample)] = static_cast<int>(i);
    const e2e::BvhSkeleton skeleton(played_.hierarchy);
    Difference d;
    for (size_t f = 0; f < played_.frames.size(); ++f) {
      const e2e::SolvedFrame& p = played_.frames[f];
      if (p.sample >= rec_.sampleCount()) break;
      const int l = liveFrame[static_cast<size_t>(p.sample)];
      if (l < 0) continue;
      const e2e::SolvedFrame& live = live_.frames[static_cast<size_t>(l)];
      const e2e::Rotations a = skeleton.globalRotations(
          &played_.bvhChannels[f * static_cast<size_t>(played_.channelCount)]);
      const e2e::Rotations b = skeleton.globalRotations(
          &live_.bvhChannels[static_cast<size_t>(l) * static_cast<size_t>(live_.channelCount)]);
      for (size_t bone = 0; bone < a.size(); ++bone)
        d.worstDeg = std::max(d.worstDeg, a[bone].angularDistance(b[bone]) * 180 / M_PI);
      d.worstHipsCm = std::max(
          d.worstHipsCm,
          (Eigen::Vector3f(p.hips.data()) - Eigen::Vector3f(live.hips.data())).norm() * 100.0);
      d.contactFrames += p.contacts != live.contacts;
      ++d.compared;
    }
    return d;
  }

  testsupport::TempFolder folder_{"ck_e2e_playback"};
  suitsim::Recording rec_;
  e2e::SessionResult live_, played_;
  int recordedFrames_ = 0;
};

// With the contact cleaning of pre-calculation off, playback re-solves every frame with the
// contacts the live road detected, and comes out as the live road did. The recording holds the
// solver's state as it stood when recording started, a device frame before the first recorded
// one (the parser still held it): the hips start 0.3 mm off and stay within a millimetre.
TEST_F(RawPlayback, PlayedFramesAreTheLiveOnes) {
  RecordAndPlay(-1, 0);
  EXPECT_EQ(static_cast<int>(played_.frames.size()), 2 * recordedFrames_);
  const Difference d = Compare();
  EXPECT_EQ(d.compared, 2 * recordedFrames_ - 2);
  EXPECT_LT(d.worstDeg, 0.01);
  EXPECT_LT(d.worstHipsCm, 0.2);
  EXPECT_EQ(d.contactFrames, 0);
}

// By default pre-calculation cleans the foot contacts (flickers filled, every contact ended two
// frames early) and playback re-solves with the cleaned ones: the orientations stay, the path
// changes where the contacts did, and still follows the clip as the live road does.
TEST_F(RawPlayback, CleanedContactsKeepTheScores) {
  RecordAndPlay(10, -1);
  const Difference d = Compare();
  EXPECT_LT(d.worstDeg, 0.01);
  EXPECT_GT(d.contactFrames, 0);
  EXPECT_LT(d.contactFrames, d.compared / 20);
  const e2e::Scores live = e2e::score(rec_, live_, e2e::RotationSource::kBvh);
  const e2e::Scores played = e2e::score(rec_, played_, e2e::RotationSource::kBvh);
  std::cout << "live\n" << e2e::formatScores(live) << "played\n" << e2e::formatScores(played);
  EXPECT_LT(played.rootMedianCm, live.rootMedianCm + 10);
  EXPECT_LT(played.heightMedianCm, live.heightMedianCm + 1);
  EXPECT_GT(played.contactPrecision, live.contactPrecision - 0.03);
  EXPECT_GT(played.contactRecall, live.contactRecall - 0.03);
}

}  // namespace
