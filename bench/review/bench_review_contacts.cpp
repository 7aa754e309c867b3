// The contact editor over a take of 100,000 frames (a single full-body avatar, about 17 minutes at
// 96 Hz) opened through the play controller of the solver layer:
//   BM_RefreshStrips  the full refresh of the five strips from the library's contact flags (five
//                     library calls per frame); under_200ms = 1 when it stays under 200 ms
//   BM_MarkerFrame    one played frame on the GUI thread: the position reaches the editor and the
//                     panel queued, as from the playback thread, and the changed marker areas are
//                     repainted; under_1ms = 1 when a frame costs under 1 ms (96 Hz playback)
// The recording is made with the library's raw recorder in a temporary folder, deleted at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/solver_layer.h"
#include "review/contact_edit.h"
#include "review/pixel_slider.h"
#include "review/vt_play_controller_panel.h"
#include "suit_recording.h"

namespace {

constexpr int kSeconds = 1042;  // 100,032 frames
constexpr double kRefreshLimitMs = 200.0;
constexpr double kFrameLimitMs = 1.0;

struct Review {
  appsolvertest::SolverLayer<>* layer = nullptr;
  ContactEdit* editor = nullptr;
  VTPlayControllerPanel* panel = nullptr;
};
Review g_review;

// Milliseconds since start.
double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_RefreshStrips(benchmark::State& state) {
  double worst = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    g_review.editor->setJointsPixmap();
    worst = std::max(worst, msSince(start));
  }
  state.counters["frames"] = g_review.editor->contactStrip(0)->frameInfo().size();
  state.counters["worst_ms"] = worst;
  state.counters["under_200ms"] = worst < kRefreshLimitMs ? 1 : 0;
}

void BM_MarkerFrame(benchmark::State& state) {
  tlcore::solver::PlayController* controller = &g_review.layer->controller;
  const int total = controller->GetTotalFrames();
  int position = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    position = (position + 1) % total;
    g_review.editor->OnPlaying(position, total, controller);
    QMetaObject::invokeMethod(g_review.panel, "slotPlaying", Qt::QueuedConnection,
                              Q_ARG(long, position), Q_ARG(long, total));
    QCoreApplication::processEvents();
  }
  const double perFrame = msSince(start) / static_cast<double>(state.iterations());
  state.counters["ms_per_frame"] = perFrame;
  state.counters["under_1ms"] = perFrame < kFrameLimitMs ? 1 : 0;
  if (g_review.panel->findChild<QLineEdit*>("lineEdit_FrameTime")->text().toInt() != position) {
    state.SkipWithError("the panel did not follow");
  }
}

}  // namespace

BENCHMARK(BM_RefreshStrips)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MarkerFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string pattern = "/tmp/bench_review_contacts_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string folder = pattern + "/";
  int status = 1;
  {
    appsolvertest::SolverLayer<> layer;
    layer.core.SetDataFolders(folder.c_str(), folder.c_str());
    const std::string recording = bench::makeSuitRecording(1, kSeconds);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* editor = new ContactEdit(&window, &layer.controller, &layer.actors, &layer.actorSolver);
    auto* panel = new VTPlayControllerPanel(&window, &layer.core, &layer.controller);
    column->addWidget(editor, 1);
    column->addWidget(panel);
    window.resize(1200, 320);
    window.show();
    if (!recording.empty() && layer.controller.Open(recording, true)) {
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      g_review = {&layer, editor, panel};
      benchmark::Initialize(&argc, argv);
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
      status = 0;
      layer.controller.Close(tlcore::solver::PlayController::kCloseForNextFile);
    } else {
      std::fprintf(stderr, "the recording could not be made or opened\n");
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return status;
}
