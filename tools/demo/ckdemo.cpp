// The demonstration of CkLib: a recorded human motion clip goes through a simulated suit into the
// library, which calibrates the actor in its four postures, solves the clip and writes the BVH
// file, the calculation data file and the raw recording. The solved motion is then scored against
// the motion it came from, the BVH file is read back with Assimp and the raw recording is played
// back through the library.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "CkLib.h"
#include "e2e/bvh_file.h"
#include "e2e/bvh_pose.h"
#include "e2e/playback.h"
#include "e2e/scenario.h"
#include "e2e/scores.h"
#include "e2e/session.h"

namespace {

const char* kUsage =
    "usage: ckdemo [--clip NAME] [--noisy] [--output FOLDER]\n"
    "Plays a motion clip through a simulated suit into CkLib, writes the BVH, calculation data\n"
    "and raw recording files, and scores the solved motion against the clip.\n"
    "  --clip NAME      a clip of /usr/share/assimp/models/BVH (default 01_01.bvh)\n"
    "  --noisy          sensor noise and gyro bias on\n"
    "  --output FOLDER  where the files go (default demo-output)\n";

struct Arguments {
  std::string clip = "01_01.bvh";
  bool noisy = false;
  std::string output = "demo-output";
};

// Fills args from the command line and leaves the defaults for options not given. When an option
// is repeated, the last value wins.
bool parse(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--noisy") {
      args.noisy = true;
    } else if ((a == "--clip" || a == "--output") && i + 1 < argc) {
      (a == "--clip" ? args.clip : args.output) = argv[++i];
    } else {
      // Reached by an unknown word and also by --clip or --output as the last word, since the test
      // above asks for a value after them.
      return false;
    }
  }
  return true;
}

void printVersion() {
  // The four parts are 16 bits each with the first in the lowest bits: 0x0004000300020001 prints
  // as 1.2.3.4.
  const uint64_t v = CkGetLibVersion();
  std::printf("CkLib %u.%u.%u.%u\n", static_cast<unsigned>(v & 0xFFFF),
              static_cast<unsigned>((v >> 16) & 0xFFFF), static_cast<unsigned>((v >> 32) & 0xFFFF),
              static_cast<unsigned>((v >> 48) & 0xFFFF));
}

// The raw recording opened, pre-calculated and played back through the library, against the live
// frames of the same samples.
bool playBack(const suitsim::Recording& rec, const e2e::SessionResult& live) {
  // The first even sample after the clip's first one: both 480 and 481 give 2 * (240 + 1) = 482.
  const int firstSample = 2 * (e2e::clipSegment(rec).firstSample / 2 + 1);
  // The time covers the whole call, so opening and pre-calculating count as well as playing.
  const auto start = std::chrono::steady_clock::now();
  const e2e::SessionResult played = e2e::playRawRecording(live.rawPath, firstSample);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!played.error.empty()) {
    std::printf("\nPlayback failed: %s\n", played.error.c_str());
    return false;
  }
  // Indexed by sample number, so that played frames find their live partner directly; null marks a
  // sample without a live frame. The pointers lead into live.frames, which must not change while
  // they are in use. Live sample numbers have to lie below sampleCount().
  std::vector<const e2e::SolvedFrame*> liveFrame(static_cast<size_t>(rec.sampleCount()), nullptr);
  for (const e2e::SolvedFrame& f : live.frames) liveFrame[static_cast<size_t>(f.sample)] = &f;
  double worstDeg = 0;
  for (const e2e::SolvedFrame& p : played.frames) {
    // The bound is tested before the lookup, because a played frame may carry a sample number past
    // the table's end. Frames without a partner are left out of the comparison.
    if (p.sample >= rec.sampleCount() || liveFrame[static_cast<size_t>(p.sample)] == nullptr)
      continue;
    // Each side is turned with its own calibration directions, so the comparison is between bone
    // orientations and not raw quaternions.
    const e2e::Rotations a = e2e::rotationsFromSolver(p, played.primary, played.secondary);
    const e2e::Rotations b = e2e::rotationsFromSolver(*liveFrame[static_cast<size_t>(p.sample)],
                                                      live.primary, live.secondary);
    // angularDistance gives radians, turned to degrees here: 0.01 becomes about 0.573. The largest
    // value over the bones and matched frames is kept.
    for (size_t bone = 0; bone < a.size(); ++bone)
      worstDeg = std::max(worstDeg, a[bone].angularDistance(b[bone]) * 180 / M_PI);
  }
  const e2e::Scores scores = e2e::score(rec, played, e2e::RotationSource::kBvh);
  std::printf(
      "\nThe raw recording opened, pre-calculated and played back at 100 times its pace: %zu "
      "frames in %.1f s.\n  Orientations as live (largest difference %.3f deg); with the foot "
      "contacts cleaned by pre-calculation\n  the hips' horizontal error is %.1f cm median, "
      "%.1f cm p95; contacts precision %.3f, recall %.3f.\n",
      played.frames.size(), seconds, worstDeg, scores.rootMedianCm, scores.rootP95Cm,
      scores.contactPrecision, scores.contactRecall);
  return true;
}

// Simulates, solves, scores and reads the files back, in that order, since each step uses results
// of earlier ones. A failed session returns 1 at once. Later failures are remembered, so that the
// rest of the report is still printed, and decide the status at the end.
int run(const Arguments& args) {
  // Made first, so that weakly_canonical finds the folder and can resolve the whole path to an
  // absolute one.
  std::filesystem::create_directories(args.output);
  const std::string folder = std::filesystem::weakly_canonical(args.output).string();

  const suitsim::Recording rec =
      suitsim::simulate(suitsim::clipPath(args.clip), e2e::scenarioOptions(args.noisy));
  const suitsim::Segment& clip = e2e::clipSegment(rec);
  std::printf(
      "\n%s through a simulated 17-sensor suit at %d Hz (noise %s): the T pose, A pose, S pose "
      "and head bend, then %.1f s of the clip; %zu bytes of device packets.\n",
      args.clip.c_str(), rec.rate, args.noisy ? "and gyro bias on" : "off",
      clip.sampleCount / static_cast<double>(rec.rate), rec.packetStream().size());

  e2e::SessionOptions options;
  options.outputFolder = folder;
  options.exportBvh = options.exportCalculation = options.exportRaw = true;
  const e2e::SessionResult session = e2e::runSession(rec, options);
  if (!session.error.empty()) {
    std::printf("The session failed: %s\n", session.error.c_str());
    return 1;
  }
  std::printf("Calibrated %d postures; solved %d frames of the clip.\n", session.posturesCalibrated,
              session.clipSolvedFrames);

  const e2e::Scores scores = e2e::score(rec, session, e2e::RotationSource::kBvh);
  std::printf("\nAccuracy of the BVH output and the solver against the clip:\n%s",
              e2e::formatScores(scores).c_str());

  // Pushing time spread over the solved frames. For example, 0.3 s for 600 frames is 500 us each;
  // at 120 Hz the budget is 8.33 ms, and 0.0005 * 120 = 0.06 of it is used.
  const double perFrame = session.clipPushSeconds / session.clipSolvedFrames;
  std::printf(
      "\nSpeed: %.0f us per solved frame with every output on (BVH and calculation data frames "
      "and files, raw recording), %.3f of the real-time budget of %.2f ms per frame.\n",
      perFrame * 1e6, perFrame * rec.rate, 1000.0 / rec.rate);

  std::printf("\nFiles in %s:\n", folder.c_str());
  const e2e::BvhImport bvh = e2e::importBvh(session.bvhPath);
  std::printf("  BVH file          %s\n", session.bvhPath.c_str());
  // An import error is only printed here; the return value below takes it into account.
  if (bvh.error.empty()) {
    std::printf("                    read by Assimp: %d joints, %d frames at %.2f Hz\n",
                bvh.jointCount, bvh.frameCount, bvh.framesPerSecond);
  } else {
    std::printf("                    Assimp cannot read it: %s\n", bvh.error.c_str());
  }
  std::printf("  calculation data  %s\n", session.calculationPath.c_str());
  std::printf("  raw recording     %s\n", session.rawPath.c_str());
  // Null when the library gives no information on the file: the line is then left out and the exit
  // status becomes 1.
  const RawFileInfo* info = CkGetRawFileInfo(session.rawPath.c_str());
  if (info != nullptr)
    std::printf("                    %d frames at %d Hz of %d avatar\n", info->frameCount,
                info->frequency, info->avatarCount);
  // Called on a line of its own, so that playback runs even when an earlier check failed; inside
  // the condition below it could be skipped.
  const bool played = playBack(rec, session);
  return bvh.error.empty() && info != nullptr && played ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Looked for ahead of parse, so that help wins even beside wrong arguments. It goes to stdout
  // with status 0, while a wrong command line prints the same text to stderr and gives 2.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  Arguments args;
  if (!parse(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  CkLibInit();
  printVersion();
  // Stays 1 when run throws. The exception is caught here, so CkLibRelease below is reached either
  // way.
  int status = 1;
  try {
    status = run(args);
  } catch (const std::exception& e) {
    std::printf("ckdemo: %s\n", e.what());
  }
  CkLibRelease();
  return status;
}
