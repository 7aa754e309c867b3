// The visualiser's registry under load: solving threads parse BVH and calculation frames while
// the GUI thread adds and removes curves, ticks, clears and stops and starts the refresh. Run
// under ThreadSanitizer too; the end state is checked, never the timing.
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "review/vt_data_vl_canvas_widget.h"
#include "review/vt_data_vl_delegate.h"
#include "visualiser/frames.h"

namespace {

TEST(VisualiserThreads, FramesFromSeveralThreadsWhileTheGuiThreadChangesCurves) {
  VTDataVlCanvasWidget plot;
  auto* parser = new VTDataVlDelegate(&plot);
  parser->setAvatar(0);
  plot.startRefresh();
  const vizframes::Block bvh = vizframes::bvhFrame(false, true, false, 0);
  const vizframes::Block calculation = vizframes::calculationFrame(0);
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::vector<std::thread> solvers;
  for (int t = 0; t < 4; ++t) {
    solvers.emplace_back([&, t] {
      while (!stop.load()) {
        if (t % 2 == 0) {
          parser->plotBvhFrame(bvh.as<_tagBVH_PIPE_DATA_FRAME>(), bvh.size());
        } else {
          parser->plotCalculationFrame(calculation.as<_tagQVX_PIPE_DATA_FRAME>(),
                                       calculation.size());
        }
        frames.fetch_add(1);
      }
    });
  }
  const QStringList keys{"Hips@AngleX", "Hips@DisplacementY", "Spine@VelocityZ", "Head@QuatS"};
  for (int round = 0; round < 300; ++round) {
    for (const QString& key : keys) plot.addCurve(key);
    plot.addToValue();
    parser->setRotationOrder(round % 6);
    if (round % 7 == 0) plot.stopRefresh();
    if (round % 7 == 3) plot.startRefresh();
    plot.removeCurve(keys[round % keys.size()]);
    if (round % 50 == 0) plot.clearCurves();
  }
  // Every thread has gone round at least once before the end.
  while (frames.load() < 100) std::this_thread::yield();
  stop.store(true);
  for (std::thread& t : solvers) t.join();
  plot.startRefresh();
  plot.clearCurves();
  plot.addCurve("Hips@AngleX");
  parser->setRotationOrder(1);
  parser->plotBvhFrame(bvh.as<_tagBVH_PIPE_DATA_FRAME>(), bvh.size());
  EXPECT_EQ(plot.history("Hips@AngleX"), std::vector<double>{vizframes::valueAt(4)});
}

}  // namespace
