// Frames per second of the 3D view with its actors streaming: one or four actors dressed in the
// avatar, each sent a frame (CkLib's 59-joint skeleton, no displacement), its centre of mass, 20
// stick contacts and its highlighted joints 96 times a second by a worker thread, as the solver's
// thread sends them; the view drawn at 800 x 600 as fast as it goes, shadows off and on. Software
// OpenGL under Xvfb: xFramePeriod is the frames drawn in the time of one 30 ms frame period (1
// meaning the drawing alone fills it).
//
// Run through bench_stageplay, which starts an Xvfb of its own.
#include <benchmark/benchmark.h>

#include <QWidget>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "CkLib.h"
#include "faultbook/stageplay_common_error_msg.h"
#include "frame_rate.h"
#include "framewell/scene_cfg_share.h"
#include "stageplayrender/stageplay_manager.h"
#include "statura/viewra_state_manager.h"

namespace {

constexpr int kHostWidth = 800;
constexpr int kHostHeight = 600;
constexpr double kStreamHz = 96;
constexpr int kContacts = 20;

std::string ckHierarchy() {
  CkLibInit();
  CkSetBvhDataFormat(0, 1);
  const std::string text = CkGetBvhInheritanceTxt(CkCreateAvatar());
  CkLibRelease();
  return text;
}

std::size_t jointCount(const std::string& hierarchy) {
  std::size_t joints = 0;
  for (std::size_t at = hierarchy.find("CHANNELS"); at != std::string::npos;
       at = hierarchy.find("CHANNELS", at + 1)) {
    ++joints;
  }
  return joints;
}

Stageplay::StageplayManager& view() { return *Stageplay::StageplayManager::Ins(); }

// The solver's side: every actor's data at 96 Hz, the actors walking in circles side by side,
// swinging their limbs.
class Stream {
 public:
  Stream(unsigned actors, std::size_t joints) : m_actors(actors), m_joints(joints) {
    m_thread = std::thread([this] { run(); });
  }
  ~Stream() {
    m_stop = true;
    m_thread.join();
  }

 private:
  void run() {
    using Clock = std::chrono::steady_clock;
    std::vector<float> frame(m_joints * 3 + 3, 0.0f);
    std::vector<Commora::BVH_STICKCONTACT> contacts(kContacts);
    std::vector<int> flags(m_joints, 0);
    Commora::FrameFormatAttribute format;
    format.rotationOrder = 1;
    const auto period = std::chrono::duration<double>(1.0 / kStreamHz);
    Clock::time_point next = Clock::now();
    for (long n = 0; !m_stop; ++n) {
      const double t = static_cast<double>(n) / kStreamHz;
      for (unsigned actor = 0; actor < m_actors; ++actor) {
        const double phase = t + actor;
        const float x = static_cast<float>(150.0 * actor - 225.0 + 50 * std::cos(phase));
        frame[0] = x;
        frame[1] = 95.0f;
        frame[2] = static_cast<float>(50 * std::sin(phase));
        for (std::size_t value = 6; value < frame.size(); ++value) {
          frame[value] = static_cast<float>(20 * std::sin(3 * phase + static_cast<double>(value)));
        }
        Commora::BVH_FRAME record;
        record.count = frame.size();
        record.data = frame.data();
        const unsigned id = actor + 1;
        view().FlushFrame(record, id, &format);
        Commora::BVH_POSITION centre;
        centre.x = x;
        centre.y = 90;
        centre.z = frame[2];
        view().PutGravity(centre, static_cast<int>(id));
        for (int c = 0; c < kContacts; ++c) {
          contacts[c] = {x / 100 + 0.01f * c, 0.0f, frame[2] / 100,
                         (n / 48 + c) % 2 == 0 ? 1u : 0u};
        }
        view().StickContact(contacts.data(), contacts.size(), id);
        flags[n % m_joints] = 1;
        view().LightenJoint(flags.data(), flags.size(), id);
        flags[n % m_joints] = 0;
      }
      next += std::chrono::duration_cast<Clock::duration>(period);
      std::this_thread::sleep_until(next);
    }
  }

  unsigned m_actors;
  std::size_t m_joints;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

void BM_StreamingActorsFrame(benchmark::State& state) {
  static const std::string hierarchy = ckHierarchy();
  const auto actors = static_cast<unsigned>(state.range(0));
  const bool shadows = state.range(1) != 0;
  QWidget host;
  host.resize(kHostWidth, kHostHeight);
  host.show();
  Viewra::QTWidgetRenderSingleThread* window = nullptr;
  if (view().InitalStageplayManager(&host, TK_DATA_FOLDER)) {
    window = Framewell::SceneCfgShare::instance()->getRenderWindowQTSingleThread();
  }
  if (window == nullptr) {
    state.SkipWithError("no render window: is there an OpenGL display?");
    return;
  }
  // The frames are drawn here, one after the other, on a window that the X server shows; the
  // render window keeps a pixel's margin around its view.
  if (!view3d_bench::takeOverFrames(*window, host.size() - QSize(2, 2))) {
    Stageplay::StageplayManager::ReleaseIns();
    state.SkipWithError("the view was not shown at 800 x 600");
    return;
  }
  view().ChangeShaowVisible(shadows);
  for (unsigned actor = 1; actor <= actors; ++actor) {
    view().BuildBvhHierarchy(hierarchy, actor, "Actor " + std::to_string(actor));
  }
  {
    Stream stream(actors, jointCount(hierarchy));
    for (unsigned i = 0; i < actors + 5; ++i) window->drawFrame();  // the commands, the set-up
    view3d_bench::drawTimedFrames(state, *window);
  }
  Stageplay::StageplayManager::ReleaseIns();
  Framewell::SceneCfgShare::releaseIns();
  ViewraState::ViewraStateManager::releaseIns();
}
BENCHMARK(BM_StreamingActorsFrame)
    ->ArgNames({"actors", "shadows"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return view3d_bench::runBenchmarks(argc, argv,
                                     [] { Faultbook::StageplayCommonErrorMsg::ReleaseIns(); });
}
