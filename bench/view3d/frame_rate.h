// What the frame-rate benchmarks of the 3D view share: the window handed to the benchmark (its
// own timer stopped), the timing loop with its figures, and a main that runs inside a
// QApplication.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSize>
#include <chrono>

#include "gl_widget.h"
#include "render_window.h"
#include "window_shown.h"

namespace view3d_bench {

// Stops the window's timer, so that only the benchmark draws, and waits until the X server shows
// the view at viewSize. False when it never does.
inline bool takeOverFrames(Viewra::QTWidgetRenderSingleThread& window, QSize viewSize) {
  window.frameTimer().stop();
  return window.glWidget() != nullptr &&
         Viewra::waitUntilShown(*window.glWidget(), viewSize, 10000);
}

// Draws frames one after the other for as long as the benchmark runs. Figures: fps, and
// xFramePeriod, the frames drawn in the time of the window's 30 ms frame period (1 meaning the
// drawing alone fills it).
inline void drawTimedFrames(benchmark::State& state, Viewra::QTWidgetRenderSingleThread& window) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) window.drawFrame();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double fps = static_cast<double>(state.iterations()) / seconds;
  state.counters["fps"] = fps;
  state.counters["xFramePeriod"] =
      fps * Viewra::QTWidgetRenderSingleThread::kFrameIntervalMs / 1000.0;
}

// The benchmarks' main, inside a QApplication; atEnd runs before the application goes.
inline int runBenchmarks(int argc, char** argv, void (*atEnd)() = nullptr) {
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (atEnd != nullptr) atEnd();
  return 0;
}

}  // namespace view3d_bench
