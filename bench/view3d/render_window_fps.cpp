// Frames per second of the render window drawing the empty scene (ground and origin marker) at
// 800 x 600, with shadows off and on. Software OpenGL under Xvfb: the figures say how far the
// drawing itself stays inside the window's 30 ms frame period (xFramePeriod: frames drawn in the
// time of one period, 1 meaning the drawing alone fills it).
//
// Run through bench_render_window, which starts an Xvfb of its own.
#include <benchmark/benchmark.h>

#include <osg/ref_ptr>

#include <QApplication>
#include <QWidget>
#include <chrono>

#include "framewell/scene_cfg_share.h"
#include "gl_widget.h"
#include "render_window.h"
#include "statura/viewra_state_manager.h"
#include "taskora/task_command.h"
#include "viewra/viewra_qt_ins.h"
#include "window_shown.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

void BM_EmptySceneFrame(benchmark::State& state) {
  const bool shadows = state.range(0) != 0;
  QWidget host;
  host.resize(kWidth + 2, kHeight + 2);  // the window keeps a 1-pixel margin
  host.show();
  Viewra::ViewraQTIns& views = *Viewra::ViewraQTIns::instance();
  Viewra::QTWidgetRenderSingleThread* window = nullptr;
  if (views.initalRenderIns(&host)) {
    window = Framewell::SceneCfgShare::instance()->getRenderWindowQTSingleThread();
  }
  if (window == nullptr) {
    state.SkipWithError("no render window: is there an OpenGL display?");
    return;
  }
  // The frames are drawn here, one after the other, on a window that the X server shows.
  window->frameTimer().stop();
  if (window->glWidget() == nullptr ||
      !Viewra::waitUntilShown(*window->glWidget(), QSize(kWidth, kHeight), 10000)) {
    Viewra::ViewraQTIns::releaseIns();
    state.SkipWithError("the render window was not shown at 800 x 600");
    return;
  }
  osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
  views.ChangeShadowVisible(shadows, command.get());
  views.pushPreFrameUpdateCmd(command.get());
  for (int i = 0; i < 5; ++i) window->drawFrame();  // the command, and the first frames' set-up

  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) window->drawFrame();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const double fps = static_cast<double>(state.iterations()) / seconds;
  state.counters["fps"] = fps;
  state.counters["xFramePeriod"] =
      fps * Viewra::QTWidgetRenderSingleThread::kFrameIntervalMs / 1000.0;
  Viewra::ViewraQTIns::releaseIns();
  Framewell::SceneCfgShare::releaseIns();
  ViewraState::ViewraStateManager::releaseIns();
}
BENCHMARK(BM_EmptySceneFrame)
    ->ArgName("shadows")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
