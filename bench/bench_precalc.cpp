// Pre-calculation of a raw recording: how many frames per second the library solves and stores
// when a 10-minute single-avatar recording is opened, and how much memory the stored frames
// take; then the same number of frames spread over four avatars of 2.5 minutes each. Each case
// runs twice: every avatar solved on the calling thread (lanes:0, the former road) and each
// avatar parsed and solved on a lane of its own (lanes:1). Each prints the ratio of the time
// before pre-calculation was made parallel to its time now (x_before), the second also the ratio
// of the first's time in this run to its own (x_one_thread). The recordings are made here, in a
// temporary folder deleted at the end.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/input/device_packet.h"
#include "ck/output/data_export_raw_data.h"
#include "ck/session/data_play_raw.h"
#include "ck/session/multi_avatar_manager.h"
#include "packet_encoder/packet_encoder.h"

namespace {

constexpr int kSensors = 17;
constexpr int kSuitBones[kSensors] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18};
constexpr int kDeviceFramesPerSecond = 48;  // two solved frames each: 96 Hz

// Seconds of a pre-calculation before it was made parallel: best of several runs on the shared
// 8-core machine, 2026-12-17.
constexpr struct {
  int avatars;
  int seconds;  // length of the recording
  double beforeSeconds;
} kCases[] = {{1, 600, 5.79}, {4, 150, 5.76}};

std::string g_folder;
// One recording per case, in the order of kCases.
std::vector<std::string> g_recordings;
// Seconds of each case on the calling thread alone, in this run.
std::vector<double> g_oneThreadSeconds(std::size(kCases), 0.0);

// Resident memory now and at its peak, in MB.
double residentMegabytes() {
  long pages = 0;
  long resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1e3;
}

// One device frame of a suit whose sensors turn slowly and sway; the suit's sensor ids start at
// firstSensor.
void appendSuitFrame(std::vector<std::uint8_t>& stream, int frame, int firstSensor) {
  tk::SensorFrameSamples sensors[kSensors];
  for (int s = 0; s < kSensors; ++s) {
    tk::SensorFrameSamples& sensor = sensors[s];
    sensor.sensorId = static_cast<std::uint8_t>(firstSensor + s);
    for (int half = 0; half < 2; ++half) {
      tk::SensorSample& sample = half == 0 ? sensor.first : sensor.second;
      const double t = (2 * frame + half) / 96.0;
      const double angle = 0.1 * std::sin(t + 0.2 * s);
      sample.quaternion[0] = static_cast<float>(std::cos(angle / 2));
      sample.quaternion[3] = static_cast<float>(std::sin(angle / 2));
      sample.angularRate[2] = static_cast<float>(5.7 * std::cos(t + 0.2 * s));
      sample.acceleration[2] = 1.0f;
    }
  }
  tk::appendDeviceFrame(stream, static_cast<std::uint8_t>(frame & 0xFF), sensors, kSensors);
}

// Records full-body avatars with the library's raw recorder, each device frame of every avatar
// in turn. The packets go straight to the recorder, so making the file costs no solving.
bool makeRecording(int avatars, int seconds) {
  CkSetRunningMode(0);
  while (CkGetAvatarCount() > 0) CkRemoveAvatar(CkGetAvatarCount() - 1);
  for (int a = 0; a < avatars; ++a) {
    CkCreateAvatar();
    for (int s = 0; s < kSensors; ++s) {
      CkBindSensor(a, static_cast<unsigned>(kSuitBones[s]), 1 + kSensors * a + s);
    }
  }
  const char* path = CkExportRawData();
  if (path == nullptr) return false;
  g_recordings.emplace_back(path);
  ck::DataExportRawData& recorder = ck::g_manager->Recording().Exporter();
  std::vector<std::uint8_t> stream;
  std::uint8_t record[ck::kRoutedRecordLength] = {};
  for (int f = 0; f < seconds * kDeviceFramesPerSecond; ++f) {
    for (int a = 0; a < avatars; ++a) {
      stream.clear();
      appendSuitFrame(stream, f, 1 + kSensors * a);
      for (std::size_t at = 0; at + tk::kSensorPacketBytes <= stream.size();
           at += tk::kSensorPacketBytes) {
        std::copy(stream.begin() + static_cast<long>(at),
                  stream.begin() + static_cast<long>(at) + tk::kSensorPacketBytes, record);
        record[ck::kSensorPacketLength] = static_cast<std::uint8_t>(a);
        recorder.PushRecord(record);
      }
    }
  }
  CkStopExportRawData();
  // Recordings of the same second must not share a file name.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  return true;
}

// Arguments: the index of the case in kCases, its avatar count, its length in seconds, and
// whether the avatars solve on lanes of their own.
void BM_PreCalculate(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  const auto& thisCase = kCases[index];
  const std::string& recording = g_recordings[index];
  const bool lanes = state.range(3) != 0;
  CkSetRunningMode(1);
  ck::g_manager->Playback().SetSolvingLanes(lanes);
  int frames = 0;
  double storedMegabytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (CkOpenRawDataFile(recording.c_str()) != thisCase.avatars) {
      state.SkipWithError("cannot open the recording");
      break;
    }
    const double before = residentMegabytes();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    frames = CkPreCalculateRawFile(0);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    storedMegabytes = residentMegabytes() - before;
    CkCloseRawDataFile();
    // The freed frames go back to the system, so that the next case starts from the same ground.
    malloc_trim(0);
    state.ResumeTiming();
  }
  CkSetRunningMode(0);
  ck::g_manager->Playback().SetSolvingLanes(true);
  if (seconds > 0) {
    state.counters["x_before"] = thisCase.beforeSeconds / seconds;
    if (!lanes) g_oneThreadSeconds[index] = seconds;
    if (lanes && g_oneThreadSeconds[index] > 0) {
      state.counters["x_one_thread"] = g_oneThreadSeconds[index] / seconds;
    }
  }
  state.counters["frames"] = frames;
  // Frames of all avatars.
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(frames) * thisCase.avatars,
                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["stored_MB"] = storedMegabytes;
  state.counters["KB_per_frame"] =
      frames > 0 ? storedMegabytes * 1e3 / (frames * thisCase.avatars) : 0;
  state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_PreCalculate)
    ->ArgNames({"case", "avatars", "seconds", "lanes"})
    ->Args({0, kCases[0].avatars, kCases[0].seconds, 0})
    ->Args({0, kCases[0].avatars, kCases[0].seconds, 1})
    ->Args({1, kCases[1].avatars, kCases[1].seconds, 0})
    ->Args({1, kCases[1].avatars, kCases[1].seconds, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/ck_bench_precalc_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  g_folder = std::string(pattern) + "/";
  CkLibInit();
  bool made = CkSetDataFolders(g_folder.c_str(), g_folder.c_str()) == 0;
  for (const auto& thisCase : kCases)
    made = made && makeRecording(thisCase.avatars, thisCase.seconds);
  int status = 1;
  if (made) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    status = 0;
  } else {
    std::fprintf(stderr, "the recording could not be made: %s\n", CkGetLastErrorMessage());
  }
  CkLibRelease();
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return status;
}
