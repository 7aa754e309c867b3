// Raw recordings: how fast the recorder takes routed records (push, buffer switch, writer
// threads, final write), and how long reading a 100 MB recording's header and counting its
// frames takes. The files live in a temporary folder that is deleted at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ck/output/avatar_setup_record.h"
#include "ck/output/data_export_raw_data.h"
#include "ck/output/raw_file_format.h"
#include "ck/output/raw_file_reader.h"

namespace {

// Set by main before the benchmarks run and ends in a slash, so file names are appended to it
// directly.
std::string g_folder;

// Builds one record of filler bytes with the marker, frame and sensor bytes set over it. Frame and
// sensor are cut to one byte each, and kRawRecordSize must be at least 38 because index 37 is
// written.
std::vector<std::uint8_t> routedRecord(int frame, int sensor) {
  std::vector<std::uint8_t> r(ck::kRawRecordSize, 0x33);
  r[0] = 0xFD;
  r[1] = 9;
  r[2] = static_cast<std::uint8_t>(frame);
  r[3] = static_cast<std::uint8_t>(sensor);
  r[36] = 0xFE;
  r[37] = 0;
  return r;
}

// Binds bones 0 to 16 to sensors 1 to 17, the same ids the benchmark packets carry.
ck::AvatarSetupRecord boundAvatar() {
  ck::AvatarSetupRecord record;
  record.bodyForward = Eigen::Vector3f{0, 1, 0};
  for (int b = 0; b < 17; ++b) record.sensorIds[static_cast<std::size_t>(b)] = b + 1;
  return record;
}

void BM_RawRecorderWrite(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  std::vector<std::vector<std::uint8_t>> packets;
  // Built once ahead of the loop, so the timing holds no packet construction; record i then sends
  // packet i % 17, so record 17 is sensor 1 again.
  for (int s = 1; s <= 17; ++s) packets.push_back(routedRecord(0, s));
  const ck::AvatarSetupRecord avatar = boundAvatar();
  ck::DataExportRawData recorder;
  recorder.SetFolder(g_folder.c_str());
  recorder.SetRecordSize(ck::kRawRecordSize);
  for (auto _ : state) {
    const char* path = recorder.Open("Bench", 1, {&avatar});
    if (path == nullptr) {
      state.SkipWithError("cannot create the recording");
      break;
    }
    const std::string file = path;
    for (int i = 0; i < records; ++i)
      recorder.PushRecord(packets[static_cast<std::size_t>(i % 17)].data());
    // Closing stays inside the timed loop so that the final write counts towards the result.
    recorder.Close();
    std::remove(file.c_str());
  }
  state.SetBytesProcessed(state.iterations() * records * ck::kRawRecordSize);
  state.SetItemsProcessed(state.iterations() * records);
}
// Wall time is the measure because work on the writer threads would not show in the calling
// thread's CPU time.
BENCHMARK(BM_RawRecorderWrite)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 MB of records of one 17-sensor suit, one device frame per 17 packets.
std::string make100MbRecording() {
  const std::string path = g_folder + "hundred.raw";
  std::vector<std::uint8_t> bytes;
  ck::ByteWriter out(bytes);
  ck::RawHeaderFields fields;
  fields.version = ck::libraryVersion();
  fields.avatarCount = 1;
  fields.suitType = 1;
  ck::appendRawHeaderStart(out, fields);
  ck::appendRawAvatarBlock(out, boundAvatar());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::vector<std::uint8_t> chunk;
  const std::size_t target = 100u * 1000 * 1000;
  std::size_t written = 0;
  int frame = 0;
  // The size is checked once per chunk of 17,000 records, so the file may pass the target by less
  // than one chunk.
  while (written < target) {
    chunk.clear();
    for (int f = 0; f < 1000; ++f, ++frame) {
      for (int s = 1; s <= 17; ++s) {
        // The frame number wraps at 256 but runs on across chunks: the second chunk starts at 1000
        // & 0xFF = 232.
        const auto r = routedRecord(frame & 0xFF, s);
        chunk.insert(chunk.end(), r.begin(), r.end());
      }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), file);
    written += chunk.size();
  }
  std::fclose(file);
  return path;
}

void BM_ReadHeaderAndCountFrames100Mb(benchmark::State& state) {
  // Static, because the library may call this function several times while settling the iteration
  // count; the file is written once, outside the timed loop.
  static const std::string path = make100MbRecording();
  ck::RawFileReader reader;
  for (auto _ : state) {
    if (!reader.ReadHeader(path.c_str()).Ok()) {
      state.SkipWithError("cannot read the recording");
      break;
    }
    benchmark::DoNotOptimize(reader.Info()->frameCount);
  }
  // Info() can be null here, in which case the counter shows 0.
  state.counters["frames"] = reader.Info() != nullptr ? reader.Info()->frameCount : 0;
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadHeaderAndCountFrames100Mb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "cklib-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so from here on pattern holds the real folder
  // name.
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  g_folder = pattern + "/";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  // The error_code overload keeps a failed deletion from throwing.
  std::filesystem::remove_all(pattern, ignored);
  return 0;
}
