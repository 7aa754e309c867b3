// Long raw recordings of full-body avatars for the pre-calculation benchmarks, made with the
// library's raw recorder (the packets go straight to it, so making the file costs no solving),
// the process's memory figures and the benchmarks' shared main.
#ifndef BENCH_SUIT_RECORDING_H
#define BENCH_SUIT_RECORDING_H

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

namespace bench {

constexpr int kSuitSensors = 17;
constexpr int kSuitBones[kSuitSensors] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18};
constexpr int kDeviceFramesPerSecond = 48;  // two solved frames each: 96 Hz

// Resident memory now and at its peak, in MB.
inline double residentMegabytes() {
  long pages = 0;
  long resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

inline double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1e3;
}

// One device frame of a suit whose sensors turn slowly and sway; its sensor ids start at
// firstSensor.
inline void appendSuitFrame(std::vector<std::uint8_t>& stream, int frame, int firstSensor = 1) {
  tk::SensorFrameSamples sensors[kSuitSensors];
  for (int s = 0; s < kSuitSensors; ++s) {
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
  tk::appendDeviceFrame(stream, static_cast<std::uint8_t>(frame & 0xFF), sensors, kSuitSensors);
}

// Records `seconds` of `avatars` full-body avatars into the data folder already set, each device
// frame of every avatar in turn, replacing the avatars there are; the recording's path, or empty
// when it could not be made.
inline std::string makeSuitRecording(int avatars, int seconds) {
  while (CkGetAvatarCount() > 0) CkRemoveAvatar(CkGetAvatarCount() - 1);
  for (int a = 0; a < avatars; ++a) {
    CkCreateAvatar();
    for (int s = 0; s < kSuitSensors; ++s)
      CkBindSensor(a, static_cast<unsigned>(kSuitBones[s]), 1 + kSuitSensors * a + s);
  }
  const char* path = CkExportRawData();
  if (path == nullptr) return {};
  const std::string recording = path;
  ck::DataExportRawData& recorder = ck::g_manager->Recording().Exporter();
  std::vector<std::uint8_t> stream;
  std::uint8_t record[ck::kRoutedRecordLength] = {};
  for (int f = 0; f < seconds * kDeviceFramesPerSecond; ++f) {
    for (int a = 0; a < avatars; ++a) {
      stream.clear();
      appendSuitFrame(stream, f, 1 + kSuitSensors * a);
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
  return recording;
}

// The body of a pre-calculation benchmark's main: makes the recordings with `make` in a new
// temporary data folder, runs the registered benchmarks and deletes the folder; 1 when the
// recordings could not be made.
template <typename MakeRecordings>
int runOverRecordings(int argc, char** argv, const char* name, MakeRecordings make) {
  std::string pattern = "/tmp/" + std::string(name) + "_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string folder = pattern + "/";
  CkLibInit();
  int status = 1;
  if (CkSetDataFolders(folder.c_str(), folder.c_str()) == 0 && make()) {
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

}  // namespace bench

#endif
