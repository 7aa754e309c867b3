// Cost of posing the actors' characters in one update of the scene: each actor's latest frame
// (CkLib's 59-joint skeleton with displacement, 354 values) and highlighted joints read from the
// shared buffers, every joint's pose computed and every bone placed. One and four actors; the
// figure xRenderFrame is the share of the render window's 30 ms frame that one update takes.
#include <benchmark/benchmark.h>
#include <osg/FrameStamp>
#include <osg/Group>
#include <osgUtil/UpdateVisitor>

#include <chrono>
#include <string>
#include <vector>

#include "CkLib.h"
#include "animora/animation.h"
#include "animora/basic_animation_manager.h"
#include "framewell/actor_frame_manager.h"
#include "readora/reader_writer_bvh.h"

namespace {

constexpr double kRenderFrameSeconds = 0.030;

std::string ckHierarchy() {
  CkLibInit();
  CkSetBvhDataFormat(1, 1);
  const std::string text = CkGetBvhInheritanceTxt(CkCreateAvatar());
  CkLibRelease();
  return text;
}

void BM_PoseActors(benchmark::State& state) {
  static const std::string hierarchy = ckHierarchy();
  const auto actors = static_cast<unsigned>(state.range(0));
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  osg::ref_ptr<Animora::BasicAnimationManager> manager = new Animora::BasicAnimationManager;
  scene->setUpdateCallback(manager);
  Framewell::ActorFrameManager* frames = Framewell::ActorFrameManager::Ins();
  std::vector<float> values(59 * 6);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 90);
  const std::vector<int> flags(59, 1);
  for (unsigned actor = 1; actor <= actors; ++actor) {
    osg::Node* node = nullptr;
    Animora::Animation* animation = nullptr;
    Readora::ReaderWriterBVH::readBVHNode(hierarchy, nullptr, node, animation,
                                          std::to_string(actor), true);
    scene->addChild(node);
    manager->registerAnimation(animation, true);
    Commora::BVH_FRAME frame;
    frame.count = values.size();
    frame.data = values.data();
    const Commora::FrameFormatAttribute attribute;
    frames->FlushFrameData(actor, frame, &attribute);
    frames->LightenJoins(flags.data(), flags.size(), actor);
  }
  osg::ref_ptr<osgUtil::UpdateVisitor> visitor = new osgUtil::UpdateVisitor;
  osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
  visitor->setFrameStamp(stamp);
  unsigned frameNumber = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    stamp->setFrameNumber(++frameNumber);
    scene->accept(*visitor);
  }
  const double perUpdate =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.counters["xRenderFrame"] = perUpdate / kRenderFrameSeconds;
  state.counters["usPerActor"] = perUpdate * 1e6 / actors;
  Framewell::ActorFrameManager::ReleasIns();
}
BENCHMARK(BM_PoseActors)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
