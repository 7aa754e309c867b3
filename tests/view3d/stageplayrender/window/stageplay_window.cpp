/*
 * Implements the fixture that runs the view host on a real, shown widget and lets a test decide
 * when each frame is drawn. Opening stops the window's timer, so queued commands and sent frames
 * take effect only in draw(), which returns the last image. Poses are flat channel arrays laid out
 * after one cached hierarchy text, and the same text and array go to Assimp for the expected joint
 * positions. Those are projected through the camera of the last drawn frame and compared with the
 * image by the pixel tests at the end. TearDown releases the process-wide singletons that the
 * tests share.
 */
#include "stageplay_window.h"

#include <osg/Camera>
#include <osgGA/OrbitManipulator>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include <QApplication>
#include <algorithm>
#include <thread>

#include "faultbook/stageplay_common_error_msg.h"
#include "framewell/scene_cfg_share.h"
#include "gl_widget.h"
#include "render_window.h"
#include "statura/viewra_state_manager.h"
#include "view3d/support/bvh_text.h"
#include "window_shown.h"

namespace stageplaytest {
namespace {

// Handling one event may post others, so a single pass could leave layout work undone.
void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The order of the rotation channels in CkLib's text of rotation order 1.
constexpr char kRotationOrder[] = "YXZ";

}  // namespace

void StageplayWindow::open(const std::string& applicationFolder) {
  host.resize(kHostWidth, kHostHeight);
  host.show();
  ASSERT_TRUE(view().InitalStageplayManager(&host, applicationFolder));
  // The cast is unchecked and relies on the host having created exactly this kind of window.
  window = static_cast<Viewra::QTWidgetRenderSingleThread*>(
      Framewell::SceneCfgShare::instance()->getRenderWindowQTSingleThread());
  ASSERT_NE(window, nullptr);
  // The tests draw every frame themselves, once Qt has laid the window out and the X server
  // shows it; the render window keeps a pixel's margin around its view.
  window->frameTimer().stop();
  ASSERT_NE(window->glWidget(), nullptr);
  // One pixel of margin on each side leaves 798 x 598 of the 800 x 600 host.
  ASSERT_TRUE(Viewra::waitUntilShown(*window->glWidget(), host.size() - QSize(2, 2), 10000));
  settle();
}

void StageplayWindow::TearDown() {
  // Left in place, state such as the ground's visibility would carry over into the next test.
  Stageplay::StageplayManager::ReleaseIns();
  Framewell::SceneCfgShare::releaseIns();
  ViewraState::ViewraStateManager::releaseIns();
  Faultbook::StageplayCommonErrorMsg::ReleaseIns();
}

void StageplayWindow::fromWorker(const std::function<void()>& work) {
  std::thread worker(work);
  // Joining here lets the work capture the caller's locals by reference and makes its results
  // visible to the caller.
  worker.join();
}

QImage StageplayWindow::draw(int frames) {
  for (int i = 1; i < frames; ++i) window->drawFrame();
  // Only the last frame is grabbed: draw(3) draws two plain frames and then one with a grab. When
  // rendering is disabled nothing is grabbed and the returned image is null.
  window->glWidget()->requestFrameGrab();
  window->drawFrame();
  return window->glWidget()->takeFrameGrab().convertToFormat(QImage::Format_RGB32);
}

unsigned StageplayWindow::viewCount() const {
  return Framewell::SceneCfgShare::instance()->getCompositeViewer()->getNumViews();
}

osgGA::OrbitManipulator* StageplayWindow::camera(unsigned viewIndex) const {
  osgViewer::View* view =
      Framewell::SceneCfgShare::instance()->getCompositeViewer()->getView(viewIndex);
  // Null if the view's manipulator is not an orbit manipulator.
  return dynamic_cast<osgGA::OrbitManipulator*>(view->getCameraManipulator());
}

osg::Vec2d StageplayWindow::project(const osg::Vec3d& point, unsigned viewIndex) const {
  const osg::Camera& camera =
      *Framewell::SceneCfgShare::instance()->getCompositeViewer()->getView(viewIndex)->getCamera();
  // OSG multiplies row vectors from the left, so the matrices stand in the order they apply: scene
  // to eye, eye to clip, clip to window. Multiplying the point also divides by w, which gives
  // perspective.
  const osg::Matrixd toWindow = camera.getViewMatrix() * camera.getProjectionMatrix() *
                                camera.getViewport()->computeWindowMatrix();
  const osg::Vec3d onWindow = point * toWindow;
  // The window's rows count up from the bottom, the image's down from the top.
  const int height = window->glWidget()->height() * window->glWidget()->devicePixelRatio();
  // In an image 598 pixels high, a window y of 100 becomes row 498.
  return osg::Vec2d(onWindow.x(), height - onWindow.y());
}

const std::string& StageplayWindow::ckText() {
  static const std::string text = [] {
    const std::string hierarchy = bvhtext::ckHierarchy(1, false);
    // The channel order in the text must agree with kRotationOrder, or turn() would set the wrong
    // angle without notice.
    EXPECT_NE(hierarchy.find("CHANNELS 3 Yrotation Xrotation Zrotation"), std::string::npos);
    return hierarchy;
  }();
  return text;
}

const std::vector<std::string>& StageplayWindow::ckJoints() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> joints;
    for (const bvhtext::TextJoint& joint : bvhtext::scanJoints(ckText())) {
      // End sites have no channels. Leaving them out makes a joint's index here also the index of
      // its block in a frame.
      if (!joint.endSite) joints.push_back(joint.name);
    }
    return joints;
  }();
  return names;
}

std::vector<float> StageplayWindow::tPose(const osg::Vec3d& hips) {
  // Three position channels for the hips, then three angles for each joint, the hips included.
  std::vector<float> frame(ckJoints().size() * 3 + 3, 0.0f);
  frame[0] = static_cast<float>(hips.x());
  frame[1] = static_cast<float>(hips.y());
  frame[2] = static_cast<float>(hips.z());
  return frame;
}

void StageplayWindow::turn(std::vector<float>& frame, const std::string& joint, char axis,
                           float degrees) {
  const auto found = std::find(ckJoints().begin(), ckJoints().end(), joint);
  ASSERT_NE(found, ckJoints().end()) << joint;
  const std::size_t index = static_cast<std::size_t>(found - ckJoints().begin());
  const std::size_t channel = std::string(kRotationOrder).find(axis);
  ASSERT_NE(channel, std::string::npos) << axis;
  // Joint i starts at 3 + 3 * i in both branches. For 'Z', channel 2, the hips use slot 5 and the
  // next joint uses 6 + 0 + 2 = 8.
  frame[index == 0 ? 3 + channel : 6 + (index - 1) * 3 + channel] = degrees;
}

std::map<std::string, osg::Vec3d> StageplayWindow::joints(const std::vector<float>& frame) {
  return bvhtext::assimpPositions(ckText(), frame);
}

bool StageplayWindow::sendFrame(unsigned actorId, const std::vector<float>& frame) {
  bool taken = false;
  fromWorker([&] {
    Commora::BVH_FRAME record;
    record.count = frame.size();
    // The record only points into the caller's vector, which stays alive because fromWorker waits
    // for the call.
    record.data = frame.data();
    Commora::FrameFormatAttribute attribute;
    // Must match the order the hierarchy text was made with.
    attribute.rotationOrder = 1;
    taken = view().FlushFrame(record, actorId, &attribute);
  });
  return taken;
}

bool isAvatar(QRgb p) {
  // Warm sand: red over green over blue, well apart from the greys of the ground and background.
  return qRed(p) > 50 && qRed(p) >= qGreen(p) && qGreen(p) >= qBlue(p) + 8 &&
         qRed(p) >= qBlue(p) + 25 && qRed(p) < qBlue(p) * 3 + 40;
}

bool isRed(QRgb p) { return qRed(p) > qGreen(p) + 40 && qRed(p) > qBlue(p) + 40; }

bool isBlue(QRgb p) { return qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 40; }

// Even the darkest channel must be bright, which rules out light but tinted colours.
bool isWhite(QRgb p) { return std::min({qRed(p), qGreen(p), qBlue(p)}) > 170; }

bool anyNear(const QImage& image, const osg::Vec2d& point, int radius, bool (*test)(QRgb)) {
  const int cx = static_cast<int>(point.x());
  const int cy = static_cast<int>(point.y());
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      // Radius 3 covers 7 x 7 pixels. Those outside the image are skipped, so a point far off the
      // image gives false.
      if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && test(image.pixel(x, y))) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace stageplaytest
