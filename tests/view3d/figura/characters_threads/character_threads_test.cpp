// Hammer tests: several threads at the character's shared edges at once.
#include <gtest/gtest.h>
#include <osg/FrameStamp>
#include <osgUtil/UpdateVisitor>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "animora/animation.h"
#include "animora/basic_animation_manager.h"
#include "animora/skeleton.h"
#include "animora/update_bone.h"
#include "bvh_props_property_manager.h"
#include "framewell/actor_frame_manager.h"
#include "readora/reader_writer_bvh.h"

namespace {

// Four joints, all turned by the same angles in a frame, so that a pose mixing two frames shows.
const char* const kHierarchy =
    "HIERARCHY ROOT Hips { OFFSET 0 90 0 CHANNELS 6 Xposition Yposition Zposition Zrotation "
    "Xrotation Yrotation JOINT Spine { OFFSET 0 10 0 CHANNELS 6 Xposition Yposition Zposition "
    "Zrotation Xrotation Yrotation JOINT Head { OFFSET 0 20 0 CHANNELS 6 Xposition Yposition "
    "Zposition Zrotation Xrotation Yrotation } } JOINT LeftUpLeg { OFFSET 10 -5 0 CHANNELS 6 "
    "Xposition Yposition Zposition Zrotation Xrotation Yrotation } } MOTION";
// Must equal the number of joints in kHierarchy: it sizes the frames and is the number of poses
// each update has to yield.
constexpr int kJoints = 4;
constexpr unsigned kActor = 1;

// Six values per joint in the order of its channels, 24 in all. The angle repeats after 360 steps,
// so step 400 gives 40 degrees, the same frame as step 40.
std::vector<float> frameOf(int step) {
  std::vector<float> values;
  for (int joint = 0; joint < kJoints; ++joint) {
    const auto angle = static_cast<float>(step % 360);
    values.insert(values.end(), {0, 10, 0, angle, angle, angle});
  }
  return values;
}

// The local poses of every joint's bone callback, which one frame sets alike.
std::vector<osg::Matrixd> poses(osg::Node* node) {
  std::vector<osg::Matrixd> result;
  if (auto* bone = dynamic_cast<Animora::Bone*>(node)) {
    if (auto* pose = dynamic_cast<Animora::UpdateBone*>(bone->getUpdateCallback())) {
      // Bones with "End" in their name are left out, so no joint of the hierarchy may have those
      // letters in its name, or the count of poses falls short.
      if (bone->getName().find("End") == std::string::npos)
        result.push_back(pose->getLocalMatrix());
    }
  }
  if (osg::Group* group = node->asGroup()) {
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
      const std::vector<osg::Matrixd> below = poses(group->getChild(i));
      result.insert(result.end(), below.begin(), below.end());
    }
  }
  return result;
}

// Three threads flush frames for one actor while this thread runs update traversals. All joints of
// a frame have the same values, so after each update their poses must be equal; any difference
// means that joints were set from different frames.
TEST(CharacterThreads, PosesComeWholeFromOneFrameWhileWritersWrite) {
  osg::Node* node = nullptr;
  Animora::Animation* animation = nullptr;
  ASSERT_TRUE(Readora::ReaderWriterBVH::readBVHNode(kHierarchy, nullptr, node, animation,
                                                    std::to_string(kActor), true));
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->addChild(node);
  osg::ref_ptr<Animora::BasicAnimationManager> manager = new Animora::BasicAnimationManager;
  manager->registerAnimation(animation, true);
  root->setUpdateCallback(manager);

  Framewell::ActorFrameManager* frames = Framewell::ActorFrameManager::Ins();
  // A first whole frame before the render side starts: until one arrives the bones keep their
  // rest offsets, which differ from joint to joint.
  const std::vector<float> first = frameOf(0);
  Commora::BVH_FRAME firstFrame;
  firstFrame.count = first.size();
  // The frame only points at the values, so the vector has to outlive the flush.
  firstFrame.data = first.data();
  const Commora::FrameFormatAttribute firstAttribute;
  ASSERT_TRUE(frames->FlushFrameData(kActor, firstFrame, &firstAttribute));
  constexpr int kWriters = 3;
  constexpr int kFramesEach = 400;
  std::atomic<int> writersDone{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kFramesEach; ++i) {
        // Each writer has its own range of steps: writer 1 runs from 400 to 799. At the same i,
        // neighbouring writers are 400 steps, that is 40 degrees, apart, so a mix of their frames
        // is visible.
        const std::vector<float> values = frameOf(w * kFramesEach + i);
        Commora::BVH_FRAME frame;
        frame.count = values.size();
        frame.data = values.data();
        const Commora::FrameFormatAttribute attribute;
        frames->FlushFrameData(kActor, frame, &attribute);
        const int flags[kJoints + 2] = {i % 2, 1, 0, 1, 1, 1};
        // The count runs through 4, 5 and 6, so the joint list keeps changing size under the
        // reader; the array has room for the largest.
        frames->LightenJoins(flags, static_cast<std::uint64_t>(kJoints + (i % 3)), kActor);
      }
      ++writersDone;
    });
  }
  // The render side: updates until every writer is done, then once more.
  osg::ref_ptr<osgUtil::UpdateVisitor> visitor = new osgUtil::UpdateVisitor;
  osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
  visitor->setFrameStamp(stamp);
  int updates = 0;
  int tornUpdate = 0;  // the first update whose pose mixed two frames; the writers are joined first
  bool last = false;
  while (!last && tornUpdate == 0) {
    // Read before the traversal, not after it: once all writers have reported, the loop still
    // makes one full pass over the final data before it ends.
    last = writersDone.load() == kWriters;
    stamp->setFrameNumber(static_cast<unsigned>(++updates));
    root->accept(*visitor);
    const std::vector<osg::Matrixd> posed = poses(root.get());
    // Too few or too many poses count as a failure as well. With none at all the loop below is not
    // entered, so front() is not called on an empty vector.
    if (posed.size() != static_cast<std::size_t>(kJoints)) tornUpdate = updates;
    for (const osg::Matrixd& pose : posed) {
      if (pose != posed.front()) tornUpdate = updates;
    }
  }
  // Joined before the expectations and on the early exit too: destroying a std::thread that is
  // still joinable terminates the program.
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(tornUpdate, 0) << "a pose mixed two frames";
  EXPECT_GT(updates, 0);
  // Only after the joins, since the writers use the manager through a plain pointer.
  Framewell::ActorFrameManager::ReleasIns();
}

class CountingListener : public IPropsPropertyModifyNotify {
 public:
  bool OnPropsVectorsChanged(osg::Vec3f*, osg::Vec3f*) override {
    ++heard;
    return true;
  }
  bool OnPropsValuesChanged(double, double) override { return true; }
  bool OnPropsFlagChanged(std::uint8_t) override { return true; }
  bool AcceptsProps(const std::string&) override { return true; }
  std::atomic<int> heard{0};
};

// Each thread repeatedly adds its own listener, creates a link and removes the listener again,
// while this thread keeps sending reports through another link. The registry's lists therefore
// change during the fan-out.
TEST(CharacterThreads, RegistryListenersAndLinksChangeFromManyThreadsWhileReportsFanOut) {
  Figura::BVHPropsProertyManager* registry = Figura::BVHPropsProertyManager::instance();
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  // Sized once and not resized afterwards, because the registry is given the addresses of the
  // elements.
  std::vector<CountingListener> listeners(kThreads);
  std::atomic<int> threadsDone{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        registry->addListener(&listeners[static_cast<std::size_t>(t)]);
        registry->createLink();
        // No other thread touches this listener, so it must still be there to remove; false would
        // mean that a concurrent change lost the entry.
        EXPECT_TRUE(registry->removeListener(&listeners[static_cast<std::size_t>(t)]));
      }
      ++threadsDone;
    });
  }
  // The render side reports through a link of its own meanwhile.
  Handlora::IPropsGeodePropertyNotify* link = registry->createLink();
  osg::Vec3f position(1, 2, 3), contact;
  while (threadsDone.load() < kThreads) link->OnPropsVectorsChanged("p", &position, &contact);
  for (std::thread& thread : threads) thread.join();

  // Every listener has left: a last report reaches nobody.
  int heard = 0;
  // The threads are joined, so the counts have settled. Their sum may be anything, even 0, as it
  // depends on scheduling; what matters is that the next report does not raise it.
  for (const CountingListener& listener : listeners) heard += listener.heard.load();
  link->OnPropsVectorsChanged("p", &position, &contact);
  int heardAfter = 0;
  for (const CountingListener& listener : listeners) heardAfter += listener.heard.load();
  EXPECT_EQ(heardAfter, heard);
  Figura::BVHPropsProertyManager::releaseIns();
}

}  // namespace
