// Exports of a ten-minute take at 96 Hz (one actor in a simulated full-body suit), replayed at full
// speed through BaseExporter::Export as the export dialog runs them: the plain BVH export that the
// library writes, and the three writers of the application over the same range. Prints the
// seconds of each export, the frames per second, and for each writer the ratio to the plain BVH
// export (x_plain; the goal is at most 1.2: a writer adds at most 20 %).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "export/biped_bvh_exporter.h"
#include "export/center_of_mass_exporter.h"
#include "export/custom_bvh_exporter.h"
#include "export/fbx_file_exporter.h"
#include "export/vt_fbx_exporter.h"
#include "fixtures/simulated_suit.h"
#include "fixtures/solver_layer.h"
#include "support/temp_folder.h"
#include "tlcore/solver/bvh_exporter.h"
#include "tlcore/solver/origin_exporter.h"
#include "tlcore/solver/output_pipe.h"

namespace {

namespace ts = tlcore::solver;

constexpr int kSeconds = 600;
constexpr int kDeviceFramesPerSecond = 48;  // two solved frames each: 96 Hz
// The simulated device frames are replayed in rounds of 256: their ids run once round, and the
// stream goes on without a jump.
constexpr int kLoopFrames = 256;

class FinishAtTheEnd : public ts::BaseExporter::IDelegate {
 public:
  void OnExportProgress(ts::BaseExporter* exporter, double progress) override {
    if (progress >= 1.0) exporter->Finish();
  }
};

// The take, opened in the play controller of a solver layer over the real library.
struct Take {
  Take() : layer(true) {
    layer.core.SetDataFolders(folder.WithSlash().c_str(), folder.WithSlash().c_str());
    pipe.Initialize();
    const appsolvertest::SimulatedSuit suit =
        appsolvertest::SimulateFullBodySuit(kLoopFrames / 48.0 + 0.5);
    ts::Actor* actor = layer.actors.AddActor(new ts::Actor, false);
    for (const auto& b : suit.bindings) {
      layer.actorSolver.BindSensor(b.bone, static_cast<std::uint8_t>(b.sensorId), actor);
    }
    layer.actorSolver.SetSensorCombinationMode(ts::CoreSolver::kFullBody, actor);
    const std::string path = ts::internal::OriginExporter().ExportRawData();
    for (int n = 0; n < kSeconds * kDeviceFramesPerSecond; ++n) {
      const auto& frame = suit.deviceFrames[static_cast<std::size_t>(n % kLoopFrames)];
      layer.actorSolver.PushData(frame.data(), static_cast<int>(frame.size()), actor);
    }
    ts::internal::OriginExporter().StopExportRawData();
    layer.actors.RemoveActor(actor, false);
    opened = layer.controller.Open(path, true);
    layer.settings.SetBvhDataFormat(false, 1);
    layer.settings.SetBvhDataWithReference(false);
  }
  ~Take() { pipe.Release(); }

  testsupport::TempFolder folder{"bench-app-export"};
  appsolvertest::SolverLayer<> layer;
  ts::OutputPipe pipe;
  bool opened = false;
};

// Made in main, after the application object and before the benchmarks run.
Take* g_take = nullptr;

Take& theTake() { return *g_take; }

double g_plainSeconds = 0;

// One export of the whole take into the take's folder; its seconds, or a negative number when it
// did not run.
double exportWhole(ts::BaseExporter& exporter, const std::string& name) {
  Take& take = theTake();
  if (!take.opened) return -1;
  FinishAtTheEnd owner;
  ts::BaseActor* actor = take.layer.actors.GetActor(0);
  const int last = take.layer.controller.GetTotalFrames() - 1;
  // The FBX conversion never replaces a file: each run starts without the last run's.
  std::remove(take.folder.File(name).c_str());
  const auto start = std::chrono::steady_clock::now();
  if (!exporter.Export({{actor, take.folder.File(name)}}, &owner, 0,
                       static_cast<std::uint32_t>(last))) {
    return -1;
  }
  while (exporter.IsExporting()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void measure(benchmark::State& state,
             const std::function<std::unique_ptr<ts::BaseExporter>()>& make,
             const std::string& name, bool plain) {
  double seconds = 0;
  int runs = 0;
  for (auto _ : state) {
    std::unique_ptr<ts::BaseExporter> exporter = make();
    const double run = exportWhole(*exporter, name);
    if (run < 0) {
      state.SkipWithError("the export did not run");
      return;
    }
    state.SetIterationTime(run);
    seconds += run;
    ++runs;
  }
  seconds /= runs;
  if (plain) g_plainSeconds = seconds;
  state.counters["s"] = seconds;
  state.counters["frames/s"] = theTake().layer.controller.GetTotalFrames() / seconds;
  if (!plain && g_plainSeconds > 0) state.counters["x_plain"] = seconds / g_plainSeconds;
}

void BM_PlainBvhExport(benchmark::State& state) {
  measure(
      state,
      [] {
        auto exporter =
            std::make_unique<ts::BvhExporter>(&theTake().layer.core, &theTake().layer.controller,
                                              &theTake().layer.player, &theTake().layer.settings);
        exporter->SetBvhFormat({false, 1});
        return exporter;
      },
      "plain.bvh", true);
}

void BM_BipedBvhExport(benchmark::State& state) {
  measure(
      state,
      [] {
        auto exporter =
            std::make_unique<BipedBvhExporter>(&theTake().layer.core, &theTake().layer.controller,
                                               &theTake().layer.player, &theTake().layer.settings);
        exporter->SetBvhFormat({false, 1});
        return exporter;
      },
      "biped.bvh", false);
}

void BM_ProcessedBvhExport(benchmark::State& state) {
  measure(
      state,
      [] {
        auto exporter = std::make_unique<CustomBvhExporter>(
            &theTake().layer.core, &theTake().layer.controller, &theTake().layer.player,
            &theTake().layer.settings, &theTake().layer.actorSolver, &theTake().pipe);
        exporter->SetBvhFormat(false, 1);
        return exporter;
      },
      "processed.bvh", false);
}

void BM_CenterOfMassExport(benchmark::State& state) {
  measure(
      state,
      [] {
        return std::make_unique<CenterOfMassExporter>(&theTake().layer.core,
                                                      &theTake().layer.controller,
                                                      &theTake().layer.player, &theTake().pipe);
      },
      "mass.txt", false);
}

void BM_FbxBinaryExport(benchmark::State& state) {
  measure(
      state,
      [] {
        auto exporter = std::make_unique<FbxFileExporter>(
            &theTake().layer.core, &theTake().layer.controller, &theTake().layer.player,
            &theTake().layer.settings, "FBX binary (*.fbx)");
        exporter->SetBvhFormat({false, 1});
        return exporter;
      },
      "binary.fbx", false);
}

// The conversion alone, of the library's BVH file of the whole take (the plain export's); the
// goal is under 15 s.
void BM_FbxConversion(benchmark::State& state) {
  const std::string bvh = theTake().folder.File("conversion.bvh");
  {
    ts::BvhExporter exporter(&theTake().layer.core, &theTake().layer.controller,
                             &theTake().layer.player, &theTake().layer.settings);
    exporter.SetBvhFormat({false, 1});
    if (exportWhole(exporter, "conversion.bvh") < 0) {
      state.SkipWithError("the BVH export did not run");
      return;
    }
  }
  const std::string target = theTake().folder.File("converted.fbx");
  for (auto _ : state) {
    std::remove(target.c_str());
    const auto begin = std::chrono::steady_clock::now();
    VTFbxExporter converter;
    if (!converter.Convert(bvh, target, "FBX binary (*.fbx)")) {
      state.SkipWithError(converter.Error().c_str());
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
}

BENCHMARK(BM_PlainBvhExport)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BipedBvhExport)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ProcessedBvhExport)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CenterOfMassExport)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FbxBinaryExport)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FbxConversion)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  const auto made = std::chrono::steady_clock::now();
  auto take = std::make_unique<Take>();
  g_take = take.get();
  std::printf("the take: %d frames, made and opened in %.1f s\n",
              take->layer.controller.GetTotalFrames(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_take = nullptr;
  take.reset();
  return 0;
}
