// Pre-calculation with each avatar parsed and solved on a lane of its own, its frames stored there
// or on a thread of their own, gives what the pass on the caller's thread alone gives: the same
// stored frames, frame-state blocks, frame counts, loading progress reports (on the caller's
// thread, in order), and every report finds each avatar's last solved frame stored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "packet_encoder/packet_encoder.h"
#include "support/raw_fixture_writer.h"
#include "support/recording_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

template <typename T>
void appendArray(Bytes& out, const T* array, std::size_t count) {
  const std::uint8_t present = array != nullptr ? 1 : 0;
  append(out, &present, 1);
  if (array != nullptr) append(out, array, sizeof(T) * count);
}

// Everything a stored frame holds, as bytes.
Bytes frameBytes(const ck::CalculatedFrame& f) {
  Bytes out;
  append(out, &f.frameIndex, sizeof f.frameIndex);
  appendArray(out, f.quaternions, ck::kBoneCount);
  appendArray(out, f.accelerations, ck::kBoneCount);
  appendArray(out, f.angularRates, ck::kBoneCount);
  appendArray(out, f.globalQuaternions, ck::kBoneCount);
  appendArray(out, f.globalAccelerations, ck::kBoneCount);
  appendArray(out, f.globalAngularRates, ck::kBoneCount);
  appendArray(out, f.state, ck::kStateSize);
  appendArray(out, f.covariance, ck::kCovarianceSide * ck::kCovarianceSide);
  appendArray(out, f.jointStarts, ck::kPublishedJointCount);
  appendArray(out, f.jointEnds, ck::kPublishedJointCount);
  appendArray(out, f.leftFootPoints, ck::kFootPointCount);
  appendArray(out, f.rightFootPoints, ck::kFootPointCount);
  const std::uint32_t words[] = {f.contactFlags, f.computedContactFlags, f.editedContacts,
                                 static_cast<std::uint32_t>(f.leftFootContactPoint),
                                 static_cast<std::uint32_t>(f.rightFootContactPoint)};
  append(out, words, sizeof words);
  append(out, f.centreOfMass.data(), 3 * sizeof(float));
  return out;
}

// The avatar's block of the frame-state file.
Bytes frameStateBlock(ck::Avatar& avatar) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return {};
  Bytes out;
  if (avatar.StoredFrames().WriteFrameState(file)) {
    std::rewind(file);
    std::uint8_t chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) append(out, chunk, n);
  }
  std::fclose(file);
  return out;
}

// What a pre-calculation leaves and says.
struct Outcome {
  int total = 0;
  int error = 0;
  std::vector<int> counts;
  std::vector<Bytes> frames;  // per avatar, every stored frame
  std::vector<Bytes> frameStates;
  std::vector<int> progressDone;
  std::vector<int> progressTotals;
  bool progressOnCallerThread = true;
  // Reports that found an avatar's last stored frame other than the frame its solver made last.
  int reportsBehindTheSolver = 0;
};

struct Observer {
  std::thread::id caller;
  Outcome* outcome;
};

void onProgress(void* user, int done, int total) {
  auto* observer = static_cast<Observer*>(user);
  observer->outcome->progressDone.push_back(done);
  observer->outcome->progressTotals.push_back(total);
  if (std::this_thread::get_id() != observer->caller) {
    observer->outcome->progressOnCallerThread = false;
  }
  // The avatars stand still while a report runs: reading them is safe (ASan and TSan watch).
  // Every frame solved so far is stored by then: the last stored one is the solver's last.
  for (int i = 0; i < ck::g_manager->AvatarCount(); ++i) {
    ck::Avatar& avatar = *ck::g_manager->AvatarAt(i);
    const ck::AvatarStoredFrames& stored = avatar.StoredFrames();
    const int count = stored.StoredFrameCount();
    if (count == 0) continue;
    const ck::StoredFrame& last = *stored.StoredFrameAt(count - 1);
    // The solver's frame, only read here.
    const ck::CalculatedFrame& solved =
        const_cast<ck::Kalmansteps&>(avatar.Solving().Solver()).Frame();
    const int mode = avatar.Settings().CombinationMode();
    if ((mode == 2 || mode == 3) && last.state != nullptr && solved.state != nullptr &&
        std::memcmp(last.state, solved.state, sizeof(double) * ck::kStateSize) != 0) {
      ++observer->outcome->reportsBehindTheSolver;
    }
  }
}

// The roads of a pass: every avatar on the caller's thread, on lanes whose solving threads also
// store, and on lanes with a storing thread each.
enum class Road { kOneThread, kLanes, kLanesStoringApart };

Outcome preCalculate(const std::string& path, int avatars, Road road) {
  Outcome outcome;
  Observer observer{std::this_thread::get_id(), &outcome};
  CkRegisterRawFileLoadingProgressHandle(&observer, &onProgress);
  EXPECT_EQ(CkOpenRawDataFile(path.c_str()), avatars) << CkGetLastErrorMessage();
  using Storing = ck::DataPlayRaw::StoringThreads;
  ck::g_manager->Playback().SetSolvingLanes(road != Road::kOneThread);
  ck::g_manager->Playback().SetStoringThreads(road == Road::kLanesStoringApart ? Storing::kAlways
                                                                               : Storing::kNever);
  outcome.total = CkPreCalculateRawFile(0);
  outcome.error = CkGetLastErrorCode();
  ck::g_manager->Playback().SetSolvingLanes(true);
  ck::g_manager->Playback().SetStoringThreads(Storing::kAutomatic);
  for (int i = 0; i < CkGetAvatarCount(); ++i) {
    ck::Avatar& avatar = *ck::g_manager->AvatarAt(i);
    const int count = avatar.StoredFrames().StoredFrameCount();
    outcome.counts.push_back(count);
    Bytes all;
    for (int f = 0; f < count; ++f) {
      const Bytes one = frameBytes(*avatar.StoredFrames().StoredFrameAt(f));
      all.insert(all.end(), one.begin(), one.end());
    }
    outcome.frames.push_back(std::move(all));
    outcome.frameStates.push_back(frameStateBlock(avatar));
  }
  CkRegisterRawFileLoadingProgressHandle(nullptr, nullptr);
  CkCloseRawDataFile();
  return outcome;
}

void expectSame(const Outcome& oneThread, const Outcome& lanes) {
  EXPECT_GT(oneThread.total, 0);
  EXPECT_EQ(lanes.total, oneThread.total);
  EXPECT_EQ(lanes.error, oneThread.error);
  EXPECT_EQ(lanes.counts, oneThread.counts);
  ASSERT_EQ(lanes.frames.size(), oneThread.frames.size());
  for (std::size_t i = 0; i < lanes.frames.size(); ++i) {
    EXPECT_FALSE(oneThread.frames[i].empty());
    EXPECT_TRUE(lanes.frames[i] == oneThread.frames[i]) << "stored frames of avatar " << i;
    EXPECT_TRUE(lanes.frameStates[i] == oneThread.frameStates[i]) << "frame states of " << i;
  }
  EXPECT_FALSE(oneThread.progressDone.empty());
  EXPECT_EQ(lanes.progressDone, oneThread.progressDone);
  EXPECT_EQ(lanes.progressTotals, oneThread.progressTotals);
  EXPECT_TRUE(oneThread.progressOnCallerThread);
  EXPECT_TRUE(lanes.progressOnCallerThread);
  EXPECT_EQ(oneThread.reportsBehindTheSolver, 0);
  EXPECT_EQ(lanes.reportsBehindTheSolver, 0);
}

struct RecordedCase {
  const char* name;
  int avatars;
  int combinationMode;
  int deviceFrames;
};

// Long enough for many batches of packets and many bursts of progress reports.
const RecordedCase kRecordedCases[] = {
    {"OneFullBody", 1, 2, 150},
    {"ThreeFullBody", 3, 2, 90},
    {"TwoLowerBody", 2, 3, 70},
    {"TwoArmOnly", 2, 0, 70},
};

class SolvingLanesTest : public testsupport::RecordingTest,
                         public ::testing::WithParamInterface<RecordedCase> {};

TEST_P(SolvingLanesTest, LanesGiveWhatOneThreadGives) {
  testsupport::RecordingOptions options;
  options.avatars = GetParam().avatars;
  options.combinationMode = GetParam().combinationMode;
  options.deviceFrames = GetParam().deviceFrames;
  const std::string path = testsupport::recordSwayingActors(options);
  ASSERT_FALSE(path.empty()) << CkGetLastErrorMessage();
  CkSetRunningMode(1);
  const Outcome oneThread = preCalculate(path, options.avatars, Road::kOneThread);
  expectSame(oneThread, preCalculate(path, options.avatars, Road::kLanes));
  expectSame(oneThread, preCalculate(path, options.avatars, Road::kLanesStoringApart));
}

INSTANTIATE_TEST_SUITE_P(Recordings, SolvingLanesTest, ::testing::ValuesIn(kRecordedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Frame records of suits standing still and turning a little, sensor ids 1..17 each, with the
// avatar byte.
Bytes standingRecords(int deviceFrames, int avatars) {
  Bytes data;
  for (int f = 0; f < deviceFrames; ++f) {
    for (int a = 0; a < avatars; ++a) {
      for (int s = 1; s <= 17; ++s) {
        tk::SensorSample sample;
        sample.acceleration[2] = 1.0f;
        const double angle = 0.05 * std::sin(0.1 * (f + s + a));
        sample.quaternion[0] = static_cast<float>(std::cos(angle));
        sample.quaternion[3] = static_cast<float>(std::sin(angle));
        const tk::SensorPacket packet = tk::encodeSensorPacket(
            static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(s), sample, sample, 1);
        data.insert(data.end(), packet.begin(), packet.end());
        data.push_back(static_cast<std::uint8_t>(a));
      }
    }
  }
  return data;
}

class OlderRecordingLanes : public testsupport::RecordingTest {};

// A recording of an older library: the parsers and solvers are primed on one thread first.
TEST_F(OlderRecordingLanes, GivesWhatOneThreadGives) {
  constexpr int kBones[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18};
  rawfixture::File file;
  file.revision = 6000;
  file.avatars.resize(2);
  file.avatarCountField = 2;
  for (rawfixture::Avatar& avatar : file.avatars) {
    avatar.sensorIds.assign(167, 0);
    for (int i = 0; i < 17; ++i) avatar.sensorIds[static_cast<std::size_t>(kBones[i])] = i + 1;
  }
  file.data = standingRecords(80, 2);
  const Bytes bytes = rawfixture::build(file);
  const std::string path = folder / "older.raw";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  CkSetRunningMode(1);
  const Outcome oneThread = preCalculate(path, 2, Road::kOneThread);
  expectSame(oneThread, preCalculate(path, 2, Road::kLanes));
  expectSame(oneThread, preCalculate(path, 2, Road::kLanesStoringApart));
}

}  // namespace
