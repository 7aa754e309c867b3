// What a user sees first: the actor of a simulated suit, as CkLib solves it and the view host draws
// it, stands on the ground and walks. The numbers come from the scene graph itself (the world
// positions of the motion skeleton's bones) and are checked against Assimp's reading of the same
// header and frames; then one drawn frame shows a standing figure that fills a good part of the
// view's height. Two suits: one worn as the library's body model assumes, never calibrated, and
// one whose sensors sit every which way, calibrated in its postures.
#include <osg/Node>

#include <QColor>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CkLib.h"
#include "animora/update_bone.h"
#include "ck/solving/body_dimensions.h"
#include "e2e/session.h"
#include "stageplay_window.h"
#include "view3d/support/bvh_text.h"
#include "view3d/support/figura_probe.h"

namespace {

using stageplaytest::StageplayWindow;

constexpr unsigned kActor = 5;
// Centimetres: how far the scene graph may lie from Assimp's reading of a frame; how far the
// lowest point of the foot that stands, and of the other one, may lie from the ground; how far
// the hips stay above the ankles.
constexpr double kAgreementCm = 0.5;
constexpr double kFootOnGroundCm = 5.0;
constexpr double kFootNearGroundCm = 10.0;
constexpr double kLegCm = 30.0;
// Frames of the walking clip that are drawn and read.
constexpr int kWalkStride = 8;

struct Road {
  const char* name;
  bool wornAsModelAssumes;
  bool calibrated;
};

struct Solved {
  std::string hierarchy;
  std::vector<std::vector<float>> clipFrames;  // every frame solved from the clip's first on
};

Solved solve(const Road& road) {
  suitsim::Options options;
  options.clipLength = 4.0;  // standing, a few steps and a jump
  if (road.wornAsModelAssumes) options.mountings = suitsim::wornAsModelAssumes();
  const suitsim::Recording recording = suitsim::simulate(suitsim::clipPath("01_01.bvh"), options);
  CkLibRelease();
  CkLibInit();
  e2e::SessionOptions sessionOptions;
  sessionOptions.calibrate = road.calibrated;
  const e2e::SessionResult session = e2e::runSession(recording, sessionOptions);
  EXPECT_EQ(session.error, "");
  CkLibRelease();
  Solved solved;
  solved.hierarchy = session.hierarchy;
  const auto frames = static_cast<int>(session.bvhChannels.size()) / session.channelCount;
  for (int k = session.clipFirstFrame; k < frames; ++k) {
    const auto begin =
        session.bvhChannels.begin() + static_cast<std::ptrdiff_t>(k) * session.channelCount;
    solved.clipFrames.emplace_back(begin, begin + session.channelCount);
  }
  return solved;
}

// The body's height from its dimensions (heel to the top of the head), centimetres.
double bodyHeightCm() {
  const BodyDimensions body = ck::defaultBodyDimensions();
  return 100.0 *
         (body.head + body.neck + body.body + body.upperLeg + body.lowerLeg + body.heelHeight);
}

// Where the scene graph has put the actor's bones: world positions by joint name, end sites as
// the joint's name with "End".
std::map<std::string, osg::Vec3d> sceneBones() {
  std::map<std::string, osg::Vec3d> at;
  auto& actors =
      Figura::CharacterizationManagerProbe::actors(*Figura::CharacterizationManager::instance());
  const auto entry = actors.find(std::to_string(kActor));
  if (entry == actors.end()) return at;
  for (const auto& [name, bone] : entry->second.skeletonBones) {
    const osg::MatrixList world = bone->getWorldMatrices();
    if (!world.empty()) at[name] = osg::Vec3d() * world.front();
  }
  return at;
}

// The lowest point of a foot: the foot joint, its toes and their ends.
double footBottom(const std::map<std::string, osg::Vec3d>& at, const std::string& side) {
  double lowest = at.at(side + "Foot").z();
  for (const auto& [name, p] : at) {
    if (name.rfind(side + "Foot", 0) == 0 || name.rfind(side + "Toe", 0) == 0) {
      lowest = std::min(lowest, p.z());
    }
  }
  return lowest;
}

// The box of the drawn pixels that are neither ground nor background: (left, top, width, height).
QRect figureBox(const QImage& image) {
  const auto isGround = [](QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const bool grey = std::abs(r - g) <= 3 && std::abs(g - b) <= 3;
    return grey && (std::abs(r - 128) <= 4 || std::abs(r - 102) <= 4 || r <= 30);
  };
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!isGround(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

class StandingActor : public StageplayWindow, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    StageplayWindow::SetUp();
    // The figure alone on the ground: no shadow on it, no origin cross beside it.
    EXPECT_TRUE(view().ChangeShaowVisible(false));
    EXPECT_TRUE(view().ChangeOriginMarkerVisible(false));
  }
  void build(const std::string& hierarchy) {
    fromWorker([&] {
      EXPECT_TRUE(view().RequireActorsCount(1));
      EXPECT_TRUE(view().BuildBvhHierarchy(hierarchy, kActor, "Walker"));
    });
  }
  // Sends the frame, draws it and checks the scene graph against Assimp's reading of the frame;
  // the scene graph's bone positions.
  std::map<std::string, osg::Vec3d> show(const Solved& solved, const std::vector<float>& frame,
                                         QImage* image = nullptr) {
    EXPECT_TRUE(sendFrame(kActor, frame));
    const QImage drawn = draw(2);
    if (image != nullptr) *image = drawn;
    const std::map<std::string, osg::Vec3d> at = sceneBones();
    const std::map<std::string, osg::Vec3d> expected =
        bvhtext::assimpPositions(solved.hierarchy, frame);
    for (const char* joint : {"Hips", "Head", "LeftFoot", "RightFoot"}) {
      EXPECT_EQ(at.count(joint), 1u) << joint;
      EXPECT_EQ(expected.count(joint), 1u) << joint;
      if (at.count(joint) == 1 && expected.count(joint) == 1) {
        EXPECT_LT((at.at(joint) - expected.at(joint)).length(), kAgreementCm)
            << joint << " drawn elsewhere than the frame puts it";
      }
    }
    return at;
  }
};

TEST_P(StandingActor, StandsOnTheGroundAndFillsAGoodPartOfTheView) {
  const Solved solved = solve(GetParam());
  ASSERT_FALSE(solved.clipFrames.empty());
  build(solved.hierarchy);
  draw(3);  // the build, the shadow and the origin marker
  QImage image;
  const auto at = show(solved, solved.clipFrames.front(), &image);
  ASSERT_GT(at.size(), 4u) << "no skeleton in the scene";
  const double head = at.at("Head").z(), hips = at.at("Hips").z();
  EXPECT_GT(head, hips);
  double lowerFoot = footBottom(at, "Left");
  for (const char* side : {"Left", "Right"}) {
    EXPECT_GT(hips, at.at(std::string(side) + "Foot").z() + kLegCm) << side;
    EXPECT_NEAR(footBottom(at, side), 0.0, kFootNearGroundCm) << side << " foot off the ground";
    lowerFoot = std::min(lowerFoot, footBottom(at, side));
  }
  EXPECT_NEAR(lowerFoot, 0.0, kFootOnGroundCm) << "no foot on the ground";
  // The top of the head is the end of the head bone.
  EXPECT_NEAR(at.at("HeadEnd").z(), bodyHeightCm(), 0.1 * bodyHeightCm()) << "head height";

  const QRect figure = figureBox(image);
  ASSERT_FALSE(figure.isEmpty()) << "nothing drawn but the ground";
  EXPECT_GT(figure.height(), figure.width()) << "the figure lies";
  EXPECT_GT(figure.height(), image.height() * 2 / 5)
      << "a standing adult a " << figure.height() << " px tall in a " << image.height()
      << " px view";
  EXPECT_TRUE(figure.contains(image.rect().center())) << "off the view's centre";
}

TEST_P(StandingActor, KeepsItsHipsAboveItsFeetWhileItWalksAndJumps) {
  const Solved solved = solve(GetParam());
  ASSERT_FALSE(solved.clipFrames.empty());
  build(solved.hierarchy);
  draw(3);
  int read = 0;
  for (std::size_t k = 0; k < solved.clipFrames.size(); k += kWalkStride) {
    SCOPED_TRACE("clip frame " + std::to_string(k));
    const auto at = show(solved, solved.clipFrames[k]);
    ASSERT_GT(at.size(), 4u);
    EXPECT_GT(at.at("Head").z(), at.at("Hips").z());
    for (const char* side : {"Left", "Right"}) {
      EXPECT_GT(at.at("Hips").z(), at.at(std::string(side) + "Foot").z() + kLegCm) << side;
    }
    ++read;
  }
  EXPECT_GT(read, 30);
}

INSTANTIATE_TEST_SUITE_P(
    Suits, StandingActor,
    ::testing::Values(Road{"WornAsTheBodyModelAssumesUncalibrated", true, false},
                      Road{"WornAnyWayCalibrated", false, true}),
    [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

}  // namespace
