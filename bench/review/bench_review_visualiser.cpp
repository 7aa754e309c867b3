// The data visualiser's costs with 20 curves: a BVH and a calculation frame parsed on the solving
// thread (goal: under 50 µs a frame), the 10 ms tick that copies 20 histories of 600 values and
// redraws on the GUI thread (goal: under 3 ms), and the tick of an idle plot, which must not
// redraw (its "redraws" counter stays 0). Runs on Qt's offscreen platform.
#include <QApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>

#include "review/vt_data_vl_canvas_widget.h"
#include "review/vt_data_vl_delegate.h"
#include "visualiser/frames.h"

namespace {

// Ten joints, two components each.
QStringList twentyKeys(const char* item, const char* first, const char* second) {
  static const char* const kJoints[] = {"Hips",      "RightUpLeg", "RightLeg", "RightFoot",
                                        "LeftUpLeg", "LeftLeg",    "LeftFoot", "Spine",
                                        "Head",      "RightHand"};
  QStringList keys;
  for (const char* joint : kJoints) {
    keys << QString("%1%2%3").arg(joint, item, first) << QString("%1%2%3").arg(joint, item, second);
  }
  return keys;
}

struct Plot {
  explicit Plot(const QStringList& keys) {
    plot.resize(800, 400);
    plot.startRefresh();
    for (const QString& key : keys) plot.addCurve(key);
  }
  VTDataVlCanvasWidget plot;
  VTDataVlDelegate* parser = new VTDataVlDelegate(&plot);
};

void BM_BvhFrame20Curves(benchmark::State& state) {
  Plot p(twentyKeys("@Angle", "X", "Y"));
  const vizframes::Block frame = vizframes::bvhFrame(false, true, true, 0);
  for (auto _ : state) {
    p.parser->plotBvhFrame(frame.as<_tagBVH_PIPE_DATA_FRAME>(), frame.size());
  }
  state.counters["goal_us"] = 50;
}
BENCHMARK(BM_BvhFrame20Curves)->Unit(benchmark::kMicrosecond);

void BM_CalculationFrame20Curves(benchmark::State& state) {
  Plot p(twentyKeys("@Acceleration", "X", "Z"));
  const vizframes::Block frame = vizframes::calculationFrame(0);
  for (auto _ : state) {
    p.parser->plotCalculationFrame(frame.as<_tagQVX_PIPE_DATA_FRAME>(), frame.size());
  }
  state.counters["goal_us"] = 50;
}
BENCHMARK(BM_CalculationFrame20Curves)->Unit(benchmark::kMicrosecond);

void BM_Tick20CurvesOf600(benchmark::State& state) {
  const QStringList keys = twentyKeys("@Angle", "X", "Y");
  Plot p(keys);
  p.plot.show();
  for (int i = 0; i < 600; ++i) {
    for (const QString& key : keys) p.plot.appendValue(key, i % 97);
  }
  int value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const QString& key : keys) p.plot.appendValue(key, ++value % 97);
    state.ResumeTiming();
    p.plot.addToValue();
  }
  state.counters["goal_ms"] = 3;
}
BENCHMARK(BM_Tick20CurvesOf600)->Unit(benchmark::kMillisecond);

void BM_IdleTick(benchmark::State& state) {
  Plot p(twentyKeys("@Angle", "X", "Y"));
  p.plot.show();
  p.plot.addToValue();
  const int before = p.plot.redrawCount();
  for (auto _ : state) p.plot.addToValue();
  state.counters["redraws"] = p.plot.redrawCount() - before;
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
