// The orbit camera of the panes: home, follow key, drags, wheel, and the trace of an actor.
#include <gtest/gtest.h>

#include <osg/FrameStamp>
#include <osgGA/EventQueue>

#include <cmath>

#include "camera_manipulator.h"
#include "statura/viewra_state_manager.h"
#include "support/trace_writer.h"

namespace {

using Viewra::SceneGraphCameraManipulator;
using ViewraState::ViewraStateManager;

// The event queue's button numbers.
constexpr unsigned int kLeft = 1;
constexpr unsigned int kMiddle = 2;
// The queue numbers the right button 3, whereas its mask in GUIEventAdapter is 4.
constexpr unsigned int kRight = 3;

// Compares within 1e-9 because a matrix multiplied by its computed inverse carries rounding
// errors.
bool nearlyIdentity(const osg::Matrixd& m) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      if (std::abs(m(row, column) - (row == column ? 1.0 : 0.0)) > 1e-9) return false;
    }
  }
  return true;
}

// The camera's handle() needs an adapter to send its requests to; with no window behind it, they
// are dropped.
class NoActions : public osgGA::GUIActionAdapter {
 public:
  void requestRedraw() override {}
  void requestContinuousUpdate(bool) override {}
  void requestWarpPointer(float, float) override {}
};

// Feeds the camera through a real event queue, so the tests cover the path from raw input to the
// camera's position and to the follow flag in the registry.
class Camera : public ::testing::Test {
 protected:
  void SetUp() override {
    ViewraStateManager::releaseIns();
    // The range turns pixels into the -1 to 1 coordinates that drags are measured in: x 400 of 800
    // becomes 0 and x 500 becomes 0.25.
    queue->setMouseInputRange(0, 0, 800, 600);
    camera->home(0.0);
  }
  void TearDown() override { ViewraStateManager::releaseIns(); }

  // Hands everything queued so far to the camera.
  void deliver() {
    osgGA::EventQueue::Events events;
    queue->takeEvents(events);
    for (const auto& event : events) camera->handle(*event->asGUIEventAdapter(), actions);
  }
  // The queue remembers the pressed button, so the motions before the release arrive as drags.
  // From 400 to 500 the pointer moves to 450 and then 500, at a constant height of 300, which
  // makes the drag purely horizontal.
  void drag(unsigned int button, float fromX, float toX) {
    queue->mouseButtonPress(fromX, 300, button);
    queue->mouseMotion((fromX + toX) / 2, 300);
    queue->mouseMotion(toX, 300);
    queue->mouseButtonRelease(toX, 300, button);
    deliver();
  }
  const ViewraStateManager& state() const { return *ViewraStateManager::instance(); }

  osg::ref_ptr<SceneGraphCameraManipulator> camera = new SceneGraphCameraManipulator;
  osg::ref_ptr<osgGA::EventQueue> queue = new osgGA::EventQueue;
  NoActions actions;
};

TEST_F(Camera, HomeLooksAtTheOriginFromBehindAndAbove) {
  osg::Vec3d eye, centre, up;
  camera->getTransformation(eye, centre, up);
  EXPECT_NEAR((eye - osg::Vec3d(0, -1000, 300)).length(), 0.0, 1e-6);
  EXPECT_NEAR(centre.length(), 0.0, 1e-9);
  // Up is (0, 0, 1) turned by -15 degrees about x, as the home position gives it.
  osg::Vec3d homeEye, homeCentre, homeUp;
  camera->getHomePosition(homeEye, homeCentre, homeUp);
  // About 0.259 in y and 0.966 in z. The line of sight drops 300 over 1000, about 16.7 degrees, so
  // this up vector is not quite at right angles to it. That is why it is read from the home
  // position and not from the transformation above.
  EXPECT_NEAR(homeUp.y(), std::sin(osg::DegreesToRadians(15.0)), 1e-6);
  EXPECT_NEAR(homeUp.z(), std::cos(osg::DegreesToRadians(15.0)), 1e-6);
  EXPECT_NEAR(homeUp.x(), 0.0, 1e-9);
  // The view matrix is the inverse of the camera's placement.
  EXPECT_TRUE(nearlyIdentity(camera->getMatrix() * camera->getInverseMatrix()));
  EXPECT_NEAR((camera->getMatrix().getTrans() - eye).length(), 0.0, 1e-6);
}

TEST_F(Camera, FHeldFollowsTheActorAndItsReleaseStops) {
  // Both letter cases count, so the key works with shift or caps lock on.
  for (int key : {'f', 'F'}) {
    queue->keyPress(key);
    deliver();
    EXPECT_TRUE(state().getCameraFollowActorRotate());
    queue->keyRelease(key);
    deliver();
    EXPECT_FALSE(state().getCameraFollowActorRotate());
  }
  queue->keyPress('g');
  deliver();
  EXPECT_FALSE(state().getCameraFollowActorRotate());
}

TEST_F(Camera, KeysAreLeftToOtherHandlers) {
  // The orbit camera's own keys (space goes home) do nothing here.
  drag(kLeft, 400, 500);
  const osg::Vec3d moved = camera->getCenter();
  // Built by hand and passed straight to handle(), because deliver() drops the return value. Even
  // 'f', which the camera acts on, returns false so that later handlers still receive it.
  osg::ref_ptr<osgGA::GUIEventAdapter> key = queue->createEvent();
  key->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
  for (int symbol : {static_cast<int>(osgGA::GUIEventAdapter::KEY_Space), int('f')}) {
    key->setKey(symbol);
    EXPECT_FALSE(camera->handle(*key, actions));
  }
  EXPECT_EQ(camera->getCenter(), moved);
}

TEST_F(Camera, ALeftDragPansAndStopsFollowing) {
  queue->keyPress('f');
  deliver();
  ASSERT_TRUE(state().getCameraFollowActorRotate());
  const osg::Quat rotation = camera->getRotation();
  drag(kLeft, 400, 500);
  EXPECT_FALSE(state().getCameraFollowActorRotate());
  EXPECT_GT(camera->getCenter().length(), 1.0);
  // A pan shifts the centre only, so the rotation has to be exactly as before.
  EXPECT_EQ(camera->getRotation(), rotation);
}

TEST_F(Camera, ARightDragRotatesAndAMiddleDragDoesNothing) {
  const osg::Quat home = camera->getRotation();
  drag(kMiddle, 400, 500);
  EXPECT_EQ(camera->getRotation(), home);
  EXPECT_EQ(camera->getCenter(), osg::Vec3d());
  drag(kRight, 400, 500);
  EXPECT_NE(camera->getRotation(), home);
  // Rotation turns the eye around the centre, which itself stays put.
  EXPECT_EQ(camera->getCenter(), osg::Vec3d());
}

TEST_F(Camera, TheWheelZoomsUpAndDownOnly) {
  const double home = camera->getDistance();
  queue->mouseScroll(osgGA::GUIEventAdapter::SCROLL_UP);
  deliver();
  const double nearer = camera->getDistance();
  EXPECT_LT(nearer, home);
  queue->mouseScroll(osgGA::GUIEventAdapter::SCROLL_LEFT);
  queue->mouseScroll(osgGA::GUIEventAdapter::SCROLL_RIGHT);
  deliver();
  // Exact equality, since sideways scrolling must not touch the distance at all.
  EXPECT_EQ(camera->getDistance(), nearer);
  queue->mouseScroll(osgGA::GUIEventAdapter::SCROLL_DOWN);
  deliver();
  EXPECT_GT(camera->getDistance(), nearer);
}

TEST_F(Camera, FollowingPutsTheCentreOnTheActor) {
  // The actor's position is the origin in a fresh registry, which is also the home centre. Without
  // this drag the last check would hold even if following did nothing.
  drag(kLeft, 400, 500);
  ASSERT_GT(camera->getCenter().length(), 1.0);
  queue->keyPress('f');
  deliver();
  // Following takes effect when the view matrix is asked for, so this call is needed although its
  // result is unused.
  camera->getInverseMatrix();
  EXPECT_EQ(camera->getCenter(), state().getCurActorPosition());
}

TEST_F(Camera, TheTraceMovesTheCentreOncePerFrame) {
  osg::ref_ptr<osg::FrameStamp> frames = new osg::FrameStamp;
  frames->setFrameNumber(7);
  camera->setFrameStamp(frames.get());
  Figura::SharedStateAccess::setCameraTraceMatrix(osg::Matrixd::translate(10, -2, 0));
  Figura::SharedStateAccess::setCameraTraceState(true);
  queue->keyPress('f');  // tracing wins over following
  deliver();

  // The first frame number seen only sets the starting point, so these calls add no movement.
  for (int call = 0; call < 3; ++call) camera->getInverseMatrix();
  EXPECT_EQ(camera->getCenter(), osg::Vec3d(0, 0, 0)) << "the camera joined during frame 7";
  for (unsigned int frame = 8; frame <= 10; ++frame) {
    frames->setFrameNumber(frame);
    for (int call = 0; call < 4; ++call) camera->getInverseMatrix();
  }
  // Frames 8, 9 and 10 each add (10, -2, 0) once, despite four calls per frame: 3 x 10 = 30 and 3
  // x -2 = -6. Moving on every call would tie the speed to how often the matrix is read.
  EXPECT_EQ(camera->getCenter(), osg::Vec3d(30, -6, 0));

  // The 'f' key was never released, so ending the trace lets following pull the centre back from
  // (30, -6, 0) to the actor.
  Figura::SharedStateAccess::setCameraTraceState(false);
  frames->setFrameNumber(11);
  camera->getInverseMatrix();
  EXPECT_EQ(camera->getCenter(), state().getCurActorPosition()) << "following again";
}

TEST_F(Camera, WithoutAFrameCountTheCentreDoesNotTrace) {
  Figura::SharedStateAccess::setCameraTraceMatrix(osg::Matrixd::translate(10, 0, 0));
  Figura::SharedStateAccess::setCameraTraceState(true);
  // No frame stamp was given to the camera, so it cannot tell one frame from the next and leaves
  // the centre where it is.
  camera->getInverseMatrix();
  EXPECT_EQ(camera->getCenter(), osg::Vec3d(0, 0, 0));
}

}  // namespace
