// Pre-calculation of a raw recording: how many frames per second the library solves and stores
// when a 10-minute single-avatar recording is opened, and how much memory the stored frames
// take. The recording is made here, in a temporary folder deleted at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/input/device_packet.h"
#include "ck/output/data_export_raw_data.h"
#include "packet_encoder/packet_encoder.h"

namespace {

constexpr int kSensors = 17;
constexpr int kSuitBones[kSensors] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18};
constexpr int kDeviceFramesPerSecond = 48;  // two solved frames each: 96 Hz
constexpr int kMinutes = 10;

std::string g_folder;
std::string g_recording;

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

// One device frame of a suit whose sensors turn slowly and sway.
void appendSuitFrame(std::vector<std::uint8_t>& stream, int frame) {
  tk::SensorFrameSamples sensors[kSensors];
  for (int s = 0; s < kSensors; ++s) {
    tk::SensorFrameSamples& sensor = sensors[s];
    sensor.sensorId = static_cast<std::uint8_t>(s + 1);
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

// Records ten minutes of one full-body avatar with the library's raw recorder. The packets go
// straight to the recorder, so making the file costs no solving.
bool makeRecording() {
  CkLibInit();
  if (CkSetDataFolders(g_folder.c_str(), g_folder.c_str()) != 0) return false;
  CkCreateAvatar();
  for (int s = 0; s < kSensors; ++s) CkBindSensor(0, static_cast<unsigned>(kSuitBones[s]), s + 1);
  const char* path = CkExportRawData();
  if (path == nullptr) return false;
  g_recording = path;
  ck::DataExportRawData& recorder = ck::g_manager->Recording().Exporter();
  std::vector<std::uint8_t> stream;
  std::uint8_t record[ck::kRoutedRecordLength] = {};
  for (int f = 0; f < kMinutes * 60 * kDeviceFramesPerSecond; ++f) {
    stream.clear();
    appendSuitFrame(stream, f);
    for (std::size_t at = 0; at + tk::kSensorPacketBytes <= stream.size();
         at += tk::kSensorPacketBytes) {
      std::copy(stream.begin() + static_cast<long>(at),
                stream.begin() + static_cast<long>(at) + tk::kSensorPacketBytes, record);
      record[ck::kSensorPacketLength] = 0;
      recorder.PushRecord(record);
    }
  }
  CkStopExportRawData();
  return true;
}

void BM_PreCalculateTenMinutes(benchmark::State& state) {
  CkSetRunningMode(1);
  int frames = 0;
  double storedMegabytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (CkOpenRawDataFile(g_recording.c_str()) != 1) {
      state.SkipWithError("cannot open the recording");
      break;
    }
    const double before = residentMegabytes();
    state.ResumeTiming();
    frames = CkPreCalculateRawFile(0);
    state.PauseTiming();
    storedMegabytes = residentMegabytes() - before;
    CkCloseRawDataFile();
    state.ResumeTiming();
  }
  CkSetRunningMode(0);
  state.counters["frames"] = frames;
  state.counters["frames_per_s"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["stored_MB"] = storedMegabytes;
  state.counters["KB_per_frame"] = frames > 0 ? storedMegabytes * 1e3 / frames : 0;
  state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_PreCalculateTenMinutes)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/ck_bench_precalc_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  g_folder = std::string(pattern) + "/";
  const bool made = makeRecording();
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
