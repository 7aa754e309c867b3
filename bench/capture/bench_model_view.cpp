// The model views' two costs that a user can feel: loading a template with its picture (each
// window that shows a body map does it once as it opens; goal 50 ms) and one refresh of the 17
// markers of the legacy template, value, colour and tooltip (the sensor map panel does it every
// second; goal 0.5 ms). Each figure is given with its ratio to the goal. On the offscreen platform
// unless the environment names another.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmapCache>

#include <chrono>

#include "modelview/bone_node.h"
#include "modelview/model_view.h"
#include "tlbase/process_statics.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLoadGoalMs = 50.0;
constexpr double kRefreshGoalMs = 0.5;

const char* const kTemplates[] = {
    "VerticalLegacyMultiModel.xml",       "VerticalKinodeFullBody.xml",
    "VerticalKinodeFullBodyWithProp.xml", "GPoseResultModelWithProp.xml",
    "GPoseResultModelWithProp_zh_cn.xml", "ModeMatchHintModel.xml",
    "ModeMatchHintModel_zh_cn.xml",
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void reportAgainstGoal(benchmark::State& state, const char* name, double totalMs, double goalMs) {
  const double meanMs = totalMs / static_cast<double>(state.iterations());
  state.counters[name] = meanMs;
  state.counters["goal_ms"] = goalMs;
  state.counters["ratio_to_goal"] = meanMs / goalMs;
}

// A fresh view per load, as each window makes its own, and the picture decoded every time: Qt's
// pixmap cache would otherwise hand out the picture of the load before.
void BM_LoadTemplate(benchmark::State& state) {
  const char* name = kTemplates[state.range(0)];
  const QString path = QStringLiteral("://resource/modeltemplate/") + name;
  double totalMs = 0.0;
  for (auto _ : state) {
    ModelView view;
    view.resize(1000, 700);
    QPixmapCache::clear();
    const Clock::time_point start = Clock::now();
    view.loadModelTemplate(path);
    totalMs += millisecondsSince(start);
    benchmark::DoNotOptimize(view.boneNodes().size());
  }
  state.SetLabel(name);
  reportAgainstGoal(state, "load_ms", totalMs, kLoadGoalMs);
}
BENCHMARK(BM_LoadTemplate)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// Every marker of the legacy template enabled and labelled, as the sensor map panel keeps them;
// one refresh gives each a new value, which recolours it and rebuilds its tooltip.
void BM_RefreshLegacyMarkers(benchmark::State& state) {
  ModelView view;
  view.resize(400, 700);
  view.loadModelTemplate(QStringLiteral("://resource/modeltemplate/VerticalLegacyMultiModel.xml"));
  const QList<BoneNode*> markers = view.boneNodes();
  for (BoneNode* marker : markers) {
    marker->setEnabled(true);
    marker->setLabel(QStringLiteral("Bone %1").arg(marker->id()));
  }
  float value = 0.0f;
  double totalMs = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (BoneNode* marker : markers) {
      marker->setRatio(value);
      benchmark::DoNotOptimize(marker->currentColor());
      value = value >= 100.0f ? 0.0f : value + 7.5f;
    }
    totalMs += millisecondsSince(start);
  }
  state.counters["markers"] = static_cast<double>(markers.size());
  reportAgainstGoal(state, "refresh_ms", totalMs, kRefreshGoalMs);
}
BENCHMARK(BM_RefreshLegacyMarkers)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tlbase::registerCompiledResources();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
