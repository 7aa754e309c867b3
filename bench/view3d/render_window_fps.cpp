// Frames per second of the render window drawing the empty scene (ground and origin marker) at
// 800 x 600, with shadows off and on. Software OpenGL under Xvfb: the figures say how far the
// drawing itself stays inside the window's 30 ms frame period (xFramePeriod: frames drawn in the
// time of one period, 1 meaning the drawing alone fills it).
//
// Run through bench_render_window, which starts an Xvfb of its own.
#include <benchmark/benchmark.h>

#include <osg/ref_ptr>

#include <QWidget>

#include "frame_rate.h"
#include "framewell/scene_cfg_share.h"
#include "statura/viewra_state_manager.h"
#include "taskora/task_command.h"
#include "viewra/viewra_qt_ins.h"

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
  if (!view3d_bench::takeOverFrames(*window, QSize(kWidth, kHeight))) {
    Viewra::ViewraQTIns::releaseIns();
    state.SkipWithError("the render window was not shown at 800 x 600");
    return;
  }
  osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
  views.ChangeShadowVisible(shadows, command.get());
  views.pushPreFrameUpdateCmd(command.get());
  for (int i = 0; i < 5; ++i) window->drawFrame();  // the command, and the first frames' set-up

  view3d_bench::drawTimedFrames(state, *window);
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

int main(int argc, char** argv) { return view3d_bench::runBenchmarks(argc, argv); }
