// The view host made on a host widget of 800 x 600 on the test's display, driven as the
// application's scene widget drives it: data from a worker thread, scene changes from this one.
// Frames are drawn by the tests themselves (the window's timer is stopped), so every command runs
// in a known frame.
#pragma once

#include <osg/Vec2d>
#include <osg/Vec3d>

#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commora/records.h"
#include "stageplayrender/stageplay_manager.h"

namespace Viewra {
class QTWidgetRenderSingleThread;
}
namespace osgGA {
class OrbitManipulator;
}

namespace stageplaytest {

class StageplayWindow : public ::testing::Test {
 protected:
  static constexpr int kHostWidth = 800;
  static constexpr int kHostHeight = 600;

  void SetUp() override { open(TK_DATA_FOLDER); }
  void TearDown() override;

  // Makes the view in the host widget with the application folder given.
  void open(const std::string& applicationFolder);

  static Stageplay::StageplayManager& view() { return *Stageplay::StageplayManager::Ins(); }

  // Runs the work on a thread of its own and waits for it, as the solver's thread calls the view.
  static void fromWorker(const std::function<void()>& work);

  // Draws frames (each runs at most one queued command) and returns the last one.
  QImage draw(int frames = 1);

  // Where a point of the scene lands in the last drawn image, through the camera of view i.
  osg::Vec2d project(const osg::Vec3d& point, unsigned viewIndex = 0) const;
  // The orbit centre of view i's camera.
  osgGA::OrbitManipulator* camera(unsigned viewIndex) const;
  unsigned viewCount() const;

  // CkLib's hierarchy text (rotation order Y X Z, no displacement), its joints' names in order and
  // a frame of it: every angle 0 (the T pose) with the hips at the position given (BVH, Y up).
  static const std::string& ckText();
  static const std::vector<std::string>& ckJoints();
  static std::vector<float> tPose(const osg::Vec3d& hips);
  // Sets a rotation angle of a joint in a frame (axis 'X', 'Y' or 'Z', degrees).
  static void turn(std::vector<float>& frame, const std::string& joint, char axis, float degrees);
  // The joints' positions for a frame, in the scene's axes, as Assimp reads the same text.
  static std::map<std::string, osg::Vec3d> joints(const std::vector<float>& frame);

  // Writes a frame for the actor from a worker thread; what the view answered.
  static bool sendFrame(unsigned actorId, const std::vector<float>& frame);

  QWidget host;
  Viewra::QTWidgetRenderSingleThread* window = nullptr;
};

// Pixels of the drawn view.
bool isAvatar(QRgb pixel);  // the avatar's sand colour, lit or in shade
// Clearly tinted: one channel well above the other two (translucent markers included).
bool isRed(QRgb pixel);
bool isBlue(QRgb pixel);
bool isWhite(QRgb pixel);
// Whether any pixel within `radius` of the point (a square) satisfies the test.
bool anyNear(const QImage& image, const osg::Vec2d& point, int radius, bool (*test)(QRgb));

}  // namespace stageplaytest
