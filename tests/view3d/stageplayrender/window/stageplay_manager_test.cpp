// The view host driven as the application's scene widget drives it, checked in the drawn frames:
// the joints of an actor are placed by Assimp from the same header and frame and projected with
// the view's own camera, so the scene graph is judged by a reading that is not its own.
#include <osg/Material>
#include <osgGA/OrbitManipulator>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "framewell/actor_frame_manager.h"
#include "framewell/scene_cfg_share.h"
#include "skeleton_node_visitors.h"
#include "stageplay_window.h"
#include "statura/viewra_state_manager.h"
#include "support/temp_folder.h"
#include "view3d/support/figura_probe.h"

namespace {

using stageplaytest::anyNear;
using stageplaytest::isAvatar;
using stageplaytest::isBlue;
using stageplaytest::isRed;
using stageplaytest::isWhite;
using stageplaytest::StageplayWindow;

// The actor map and the trace command take ids as decimal text, so this actor appears below as "7"
// and its nodes carry the prefix "7#".
constexpr unsigned kAnna = 7;
constexpr unsigned kBen = 8;
constexpr int kNear = 3;  // pixels around a projected point

// This is the live map, not a copy. A build is only queued when it is requested, so look an actor
// up after the frame that runs the build.
Figura::CharacterizationManager::ActorMap& actors() {
  return Figura::CharacterizationManagerProbe::actors(*Figura::CharacterizationManager::instance());
}

osg::Group& characterGroup() {
  return *Framewell::SceneCfgShare::instance()->getCharacterSceneNode();
}

class StageplayManagerWindow : public StageplayWindow {
 protected:
  // Returns once the request is accepted; the character joins the scene in a later drawn frame.
  void build(unsigned actor, const std::string& name) {
    fromWorker([&] { EXPECT_TRUE(view().BuildBvhHierarchy(ckText(), actor, name)); });
  }
  // The right arm lowered by a quarter turn: the sign that takes the hand down.
  static std::vector<float> armLowered(const osg::Vec3d& hips) {
    // The sign is found by trial: turn by +90, let Assimp place the hand, and if it came out
    // higher than in the T pose, turn by -90. The second turn overwrites the angle of the first,
    // so the two do not add up.
    std::vector<float> frame = tPose(hips);
    turn(frame, "RightArm", 'Z', 90);
    if (joints(frame)["RightHand"].z() > joints(tPose(hips))["RightHand"].z()) {
      turn(frame, "RightArm", 'Z', -90);
    }
    return frame;
  }
};

TEST_F(StageplayManagerWindow, AnActorInTheTPoseIsDrawnWhereItsJointsAreAndNowhereElse) {
  fromWorker([] { EXPECT_TRUE(view().RequireActorsCount(1)); });
  build(kAnna, "Anna");
  const std::vector<float> pose = tPose({0, 95, 0});
  ASSERT_TRUE(sendFrame(kAnna, pose));
  QImage image = draw(3);  // the build runs before the first
  auto at = joints(pose);
  // BVH has Y up and the scene has Z up, so hips sent at (0, 95, 0) must come back with z = 95. If
  // the axes were mixed up, each projection below would look in the wrong place.
  ASSERT_NEAR(at["Hips"].z(), 95, 1e-3);
  for (const char* joint : {"Head", "LeftHand", "RightHand", "LeftFoot", "RightFoot"}) {
    EXPECT_TRUE(anyNear(image, project(at[joint]), kNear, isAvatar)) << joint;
  }
  for (const char* side : {"Left", "Right"}) {
    const osg::Vec3d hand = at[std::string(side) + "Hand"];
    osg::Vec3d along = hand - at[std::string(side) + "ForeArm"];
    along.normalize();
    // The point lies 35 units past the hand in the direction of the forearm. Avatar colour there
    // would mean that the body is drawn too large or shifted.
    EXPECT_FALSE(anyNear(image, project(hand + along * 35.0), kNear, isAvatar))
        << "beyond the " << side << " hand";
  }
  EXPECT_FALSE(anyNear(image, project(at["Head"] + osg::Vec3d(0, 0, 45)), kNear, isAvatar))
      << "above the head";

  const std::vector<float> lowered = armLowered({0, 95, 0});
  ASSERT_TRUE(sendFrame(kAnna, lowered));
  image = draw(2);
  const osg::Vec3d hand = joints(lowered)["RightHand"];
  // The hand must have dropped by more than 40 units, or the old and the new place could overlap
  // in the image and the last check would say nothing.
  ASSERT_LT(hand.z(), at["RightHand"].z() - 40);
  EXPECT_TRUE(anyNear(image, project(hand), kNear, isAvatar)) << "the lowered hand";
  EXPECT_FALSE(anyNear(image, project(at["RightHand"]), kNear, isAvatar)) << "where it was";
}

TEST_F(StageplayManagerWindow, CentreOfMassAndContactsShowWhereTheyAreWhileSwitchedOn) {
  // The origin marker's red cross would stand where the disc lies.
  EXPECT_TRUE(view().ChangeOriginMarkerVisible(false));
  build(kAnna, "Anna");
  ASSERT_TRUE(sendFrame(kAnna, tPose({-150, 95, 0})));  // the body out of the markers' way
  const auto sendMarkers = [] {
    fromWorker([] {
      Commora::BVH_POSITION centre;
      // The view turns BVH (x, y, z) into scene (x, -z, y), so (10, 90, -5) is looked for at (10,
      // 5, 90). The disc lies straight below it at height 0.
      centre.x = 10;
      centre.y = 90;
      centre.z = -5;
      EXPECT_TRUE(view().PutGravity(centre, static_cast<int>(kAnna)));
      // The first two numbers are a place on the ground in hundredths of the scene's unit: 1.0 and
      // 0.3 become x = 100 and y up to the mapping checked below, z = 30. The last number picks
      // the colour, red for 1 and blue for 0.
      const Commora::BVH_STICKCONTACT contacts[] = {{1.0f, 0.3f, 0.0f, 1}, {0.6f, 0.3f, 0.0f, 0}};
      EXPECT_TRUE(view().StickContact(contacts, 2, kAnna));
    });
  };
  sendMarkers();
  QImage image = draw(3);
  EXPECT_TRUE(anyNear(image, project({10, 5, 90}), kNear, isRed)) << "sphere";
  EXPECT_TRUE(anyNear(image, project({10, 5, 0}), kNear, isRed)) << "disc";
  EXPECT_TRUE(anyNear(image, project({100, 0, 30}), 2, isRed)) << "contact";
  EXPECT_TRUE(anyNear(image, project({60, 0, 30}), 2, isBlue)) << "no contact";
  EXPECT_FALSE(anyNear(image, project({10, 5, 130}), kNear, isRed)) << "above the sphere";

  EXPECT_TRUE(view().ChangeCenterOfMessVisible(false, std::string()));
  // The markers are sent again before each frame, so the test also shows that fresh data does not
  // bring a switched-off marker back.
  for (int frame = 0; frame < 3; ++frame) {
    sendMarkers();
    image = draw();
  }
  EXPECT_FALSE(anyNear(image, project({10, 5, 90}), kNear, isRed)) << "sphere switched off";
  EXPECT_FALSE(anyNear(image, project({10, 5, 0}), kNear, isRed)) << "disc switched off";
  EXPECT_TRUE(anyNear(image, project({100, 0, 30}), 2, isRed)) << "contacts stay";
}

// The label's place in the scene, from its node.
osg::Vec3d labelPlace(unsigned actor) {
  // The matrix is gathered along the parents of the label, so the place can be read even while the
  // switch hides it. An unknown actor makes the lookup throw.
  const Figura::ActorEntry& entry = actors().at(std::to_string(actor));
  return entry.labelSwitch->getChild(0)->getWorldMatrices().front().getTrans();
}

// Without a label font an actor has no switch at all, which counts as off.
bool labelOn(unsigned actor) {
  const Figura::ActorEntry& entry = actors().at(std::to_string(actor));
  return entry.labelSwitch && entry.labelSwitch->getValue(0);
}

TEST_F(StageplayManagerWindow, NamesShowWhileTwoActorsAreThere) {
  build(kAnna, "Anna");
  build(kBen, "Ben");
  ASSERT_TRUE(sendFrame(kAnna, tPose({-100, 95, 0})));
  ASSERT_TRUE(sendFrame(kBen, tPose({100, 95, 0})));
  // Each frame runs at most one queued command, so the two builds alone need two frames.
  QImage image = draw(4);
  ASSERT_EQ(characterGroup().getNumChildren(), 2u);
  EXPECT_TRUE(labelOn(kAnna));
  EXPECT_TRUE(labelOn(kBen));
  // The square is wider than for joints because the strokes of the letters need not cover the
  // label's own point.
  EXPECT_TRUE(anyNear(image, project(labelPlace(kAnna)), 12, isWhite)) << "Anna's name";
  EXPECT_TRUE(anyNear(image, project(labelPlace(kBen)), 12, isWhite)) << "Ben's name";

  EXPECT_TRUE(view().RemoveActorById(kBen));
  image = draw(2);
  EXPECT_EQ(characterGroup().getNumChildren(), 1u);
  // Names serve to tell actors apart, so the one left behind loses its label although nobody asked
  // for that.
  EXPECT_FALSE(labelOn(kAnna));
  EXPECT_FALSE(anyNear(image, project(labelPlace(kAnna)), 12, isWhite)) << "alone, no name";
  float* none = nullptr;
  int index = 0;
  std::uint64_t count = 0;
  EXPECT_FALSE(Framewell::ActorFrameManager::Ins()->ReadActorFrameBufferData(kBen, &none, index,
                                                                             count, nullptr))
      << "Ben's buffers are gone";

  // No actors at all takes every character away.
  fromWorker([] { EXPECT_TRUE(view().RequireActorsCount(0)); });
  draw();
  EXPECT_EQ(characterGroup().getNumChildren(), 0u);
}

TEST_F(StageplayManagerWindow, BuildingAnActorAgainKeepsOneCharacterInItsPose) {
  build(kAnna, "Anna");
  const std::vector<float> lowered = armLowered({0, 95, 0});
  ASSERT_TRUE(sendFrame(kAnna, lowered));
  draw(3);
  // The reference keeps the old character alive after it leaves the scene. Otherwise the new node
  // could be given the same address and the comparison below would fail by chance.
  osg::ref_ptr<osg::Node> first = characterGroup().getChild(0);
  build(kAnna, "Anna");
  const QImage image = draw(2);
  ASSERT_EQ(characterGroup().getNumChildren(), 1u);
  EXPECT_NE(characterGroup().getChild(0), first.get());
  // No frame is sent after the second build, so the lowered arm can only come from the pose kept
  // from before it.
  EXPECT_TRUE(anyNear(image, project(joints(lowered)["RightHand"]), kNear, isAvatar));
  EXPECT_FALSE(anyNear(image, project(joints(tPose({0, 95, 0}))["RightHand"]), kNear, isAvatar));
}

TEST_F(StageplayManagerWindow, AContactColourSetBeforeTheBuildReachesTheNewActor) {
  Commora::BVH_STICKCONTACT_COLOR green;
  green.green = 1.0f;
  EXPECT_TRUE(view().ChangeContactColor("RightHand", green));
  // This frame runs the colour command while there is no actor yet, so the colour has to be
  // remembered and applied by the build that follows.
  draw();
  build(kAnna, "Anna");
  draw();
  // Nodes are named by actor id, a hash and the joint name. The cast gives null both when nothing
  // is found and when the node is not a group.
  osg::Group* hand = dynamic_cast<osg::Group*>(
      Figura::FindNodeByNamePart(actors().at("7").root.get(), "7#RightHand"));
  ASSERT_NE(hand, nullptr);
  osg::Material* material = nullptr;
  for (unsigned i = 0; i < hand->getNumChildren(); ++i) {
    if (hand->getChild(i)->getName() == "ContactMarker") {
      material = dynamic_cast<osg::Material*>(
          hand->getChild(i)->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
    }
  }
  ASSERT_NE(material, nullptr);
  // Only green was set, so red and blue must be 0 and alpha 1.
  EXPECT_EQ(material->getDiffuse(osg::Material::FRONT), osg::Vec4f(0, 1, 0, 1));
}

TEST_F(StageplayManagerWindow, WhileDisabledNoFrameIsTakenOrDrawn) {
  build(kAnna, "Anna");
  const std::vector<float> pose = tPose({0, 95, 0});
  ASSERT_TRUE(sendFrame(kAnna, pose));
  draw(3);
  EXPECT_TRUE(view().DisableRenderAndDataBufferFlush());
  // The frame is refused outright, not stored for later, which the picture after enabling
  // confirms.
  EXPECT_FALSE(sendFrame(kAnna, armLowered({0, 95, 0})));
  // Unlike frame data, a scene command is accepted while disabled. It waits in the queue until
  // frames are drawn again.
  EXPECT_TRUE(view().ChangeGroundVisible(false));
  EXPECT_TRUE(draw().isNull()) << "nothing is drawn";
  EXPECT_TRUE(view().EnableRenderAndDataBufferFlush());
  const QImage image = draw(2);
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(anyNear(image, project(joints(pose)["RightHand"]), kNear, isAvatar))
      << "the arm lowered while disabled was never taken";
  EXPECT_FALSE(ViewraState::ViewraStateManager::instance()->getGroundVisible())
      << "the command queued meanwhile ran";
}

TEST_F(StageplayManagerWindow, TheCameraFollowsTheTracedActorInEveryPane) {
  for (const int panes : {1, 4}) {
    SCOPED_TRACE(panes);
    build(kAnna, "Anna");
    // The layout's value is one less than its number of panes: 0 for one pane, 3 for four.
    EXPECT_TRUE(view().ChangeViewLayout(static_cast<Commora::ViewLayout>(panes - 1)));
    EXPECT_TRUE(view().setCameraTraceState(true, "7"));
    ASSERT_TRUE(sendFrame(kAnna, tPose({0, 95, 0})));
    // Build, layout and trace are three commands and need a frame each; the other frames let the
    // camera reach the actor before its centre is noted.
    draw(5);
    ASSERT_EQ(viewCount(), static_cast<unsigned>(panes));
    std::vector<osg::Vec3d> before;
    for (unsigned i = 0; i < viewCount(); ++i) before.push_back(camera(i)->getCenter());
    ASSERT_TRUE(sendFrame(kAnna, tPose({100, 95, 0})));
    draw(3);
    for (unsigned i = 0; i < viewCount(); ++i) {
      const osg::Vec3d moved = camera(i)->getCenter() - before[i];
      // The hips move from x = 0 to x = 100 and nothing else changes, so each pane's orbit centre
      // must move by the same 100 along x alone.
      EXPECT_NEAR(moved.x(), 100, 1e-3) << "pane " << i;
      EXPECT_NEAR(moved.y(), 0, 1e-3) << "pane " << i;
      EXPECT_NEAR(moved.z(), 0, 1e-3) << "pane " << i;
    }
    // Without the trace the camera stays.
    EXPECT_TRUE(view().setCameraTraceState(false, "7"));
    draw();
    const osg::Vec3d resting = camera(0)->getCenter();
    ASSERT_TRUE(sendFrame(kAnna, tPose({300, 95, 0})));
    draw(3);
    // Exact equality is meant here: an untraced camera is not touched at all, even though the
    // actor jumps to x = 300.
    EXPECT_EQ(camera(0)->getCenter(), resting);
    // The actor is removed so that the next round, with four panes, builds it afresh.
    EXPECT_TRUE(view().RemoveActorById(kAnna));
    draw();
  }
}

// An id at or above 2^31 names the same actor in the build, the frames, the trace and the removal.
TEST_F(StageplayManagerWindow, AnIdAboveTheSignedRangeNamesOneActorEverywhere) {
  // The largest signed 32-bit value is 2147483647. Passed through a signed int, this id would
  // become 3000000000 - 4294967296 = -1294967296, and its text would no longer match the
  // "3000000000" used for the trace.
  constexpr unsigned kHigh = 3000000000u;
  build(kHigh, "High");
  const std::vector<float> pose = tPose({0, 95, 0});
  ASSERT_TRUE(sendFrame(kHigh, pose));
  const QImage image = draw(3);
  EXPECT_TRUE(anyNear(image, project(joints(pose)["Head"]), kNear, isAvatar));
  EXPECT_TRUE(view().setCameraTraceState(true, "3000000000"));
  draw();
  const osg::Vec3d before = camera(0)->getCenter();
  ASSERT_TRUE(sendFrame(kHigh, tPose({100, 95, 0})));
  draw(3);
  EXPECT_NEAR((camera(0)->getCenter() - before).x(), 100, 1e-3);
  EXPECT_TRUE(view().RemoveActorById(kHigh));
  draw();
  EXPECT_EQ(characterGroup().getNumChildren(), 0u);
}

TEST_F(StageplayManagerWindow, ReleasingWhileAWorkerSendsEndsCleanly) {
  build(kAnna, "Anna");
  draw();
  std::atomic<bool> stop{false};
  std::atomic<long> refused{0};
  std::thread worker([&] {
    std::vector<float> pose = tPose({0, 95, 0});
    const Commora::BVH_STICKCONTACT contacts[] = {{0.1f, 0.0f, 0.1f, 1}};
    const int flags[] = {1, 0, 1};
    for (long n = 0; !stop; ++n) {
      pose[0] = static_cast<float>(n % 200);
      Commora::BVH_FRAME record;
      record.count = pose.size();
      record.data = pose.data();
      Commora::FrameFormatAttribute attribute;
      Commora::BVH_POSITION centre;
      bool taken = view().FlushFrame(record, kAnna, &attribute);
      // The call stands before the && so that it is made even when an earlier one was refused.
      // With the operands swapped, a single refusal would skip the rest of the pass.
      taken = view().PutGravity(centre, static_cast<int>(kAnna)) && taken;
      taken = view().StickContact(contacts, 1, kAnna) && taken;
      taken = view().LightenJoint(flags, 3, kAnna) && taken;
      // Builds are mixed in from the first pass on, so the release can also fall together with a
      // rebuild.
      if (n % 50 == 0) taken = view().BuildBvhHierarchy(ckText(), kAnna, "Anna") && taken;
      if (!taken) ++refused;
    }
  });
  for (int frame = 0; frame < 10; ++frame) draw();
  // The worker is still running here, so the release may meet it inside a call or between two
  // calls.
  Stageplay::StageplayManager::ReleaseIns();
  // Every call after the release does nothing.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (refused < 100 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  // The worker uses locals of this test by reference and must be joined before they go out of
  // scope.
  stop = true;
  worker.join();
  EXPECT_GE(refused.load(), 100);
  // The accessor can still be used after the release, and what it returns answers false to
  // commands and frames alike.
  EXPECT_FALSE(view().ChangeGroundVisible(true));
  EXPECT_FALSE(sendFrame(kAnna, tPose({0, 95, 0})));
}

// ---- without a label font ----

class WithoutAFont : public StageplayWindow {
 protected:
  // The base SetUp is not called, since it would open the full data folder. This one offers the
  // avatar model and an empty log folder but no font, and must be complete before the view opens.
  void SetUp() override {
    const std::string data = std::string(TK_DATA_FOLDER) + "/Data";
    std::filesystem::create_directories(folder_ / "Data/IVE");
    std::filesystem::create_directories(folder_ / "Data/Log");
    ASSERT_TRUE(testsupport::copyFile(data + "/IVE/avatar.ive", folder_ / "Data/IVE/avatar.ive"));
    open(folder_.Path());
  }
  // As a member, the folder outlives TearDown, so the view is released before its application
  // folder goes away.
  testsupport::TempFolder folder_{"stageplay"};
};

TEST_F(WithoutAFont, TheViewStartsWithoutLabelsAndTheLogSaysWhy) {
  std::string log;
  // The log is read before any actor is built, so the message must come from opening the view. All
  // files are joined, which keeps the test independent of the log's file name.
  for (const auto& file : std::filesystem::directory_iterator(folder_ / "Data/Log")) {
    log += testsupport::readFileText(file.path().string());
  }
  EXPECT_NE(log.find("Read file :" + (folder_ / "Data/Font/arial.ttf") + "failed!"),
            std::string::npos)
      << log;
  fromWorker([] {
    EXPECT_TRUE(view().BuildBvhHierarchy(ckText(), kAnna, "Anna"));
    EXPECT_TRUE(view().BuildBvhHierarchy(ckText(), kBen, "Ben"));
  });
  ASSERT_TRUE(sendFrame(kAnna, tPose({0, 95, 0})));
  const QImage image = draw(3);
  ASSERT_EQ(actors().size(), 2u);
  // Two actors would normally show their names, so the missing switches are due to the font and
  // not to the number of actors.
  EXPECT_FALSE(actors().at("7").labelSwitch);
  EXPECT_FALSE(actors().at("8").labelSwitch);
  EXPECT_TRUE(anyNear(image, project(joints(tPose({0, 95, 0}))["Head"]), kNear, isAvatar))
      << "the body is there";
}

}  // namespace
