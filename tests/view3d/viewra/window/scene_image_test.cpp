// What the window shows at the home position, and how the scene switches change it.
#include <gtest/gtest.h>

#include <osg/Switch>
#include <osgShadow/ShadowedScene>
#include <osgShadow/SoftShadowMap>

#include "support/pixels.h"
#include "support/render_window_fixture.h"

namespace {

using SceneImage = RenderWindowTest;

// Checks the picture by regions, because the exact edge of the horizon is not fixed: rows 0 to 9
// must be clear, rows 10 to 39 are left out, and from row 40 down each pixel outside the box
// around the cross must be one of the two greys.
TEST_F(SceneImage, HomeShowsTheGroundCheckerboardAndTheCrossAtTheCentre) {
  const QImage image = drawFrame();
  ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_TRUE(isClearColour(image.pixel(x, y))) << x << ", " << y;
    }
  }
  // Below the horizon only the two greys, apart from the cross around the centre.
  long light = 0;
  long dark = 0;
  for (int y = 40; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Skips the box that holds the cross, whose red would fail the ground check.
      if (x > 270 && x < 530 && y > 250 && y < 350) continue;
      const QRgb pixel = image.pixel(x, y);
      ASSERT_TRUE(isGround(pixel)) << x << ", " << y << ": " << qRed(pixel);
      (isLightGround(pixel) ? light : dark) += 1;
    }
  }
  // Allows a light share between 0.4 and 0.6, since the cells cut off at the image's edges need
  // not balance.
  EXPECT_NEAR(static_cast<double>(light) / (light + dark), 0.5, 0.1);
  // A checkerboard: along the bottom row and along the middle column the greys alternate, cell by
  // cell.
  int changes = 0;
  for (int x = 1; x < kWidth; ++x) {
    changes += isLightGround(image.pixel(x, kHeight - 1)) !=
               isLightGround(image.pixel(x - 1, kHeight - 1));
  }
  // Three changes mean at least four runs of alternating grey along the row.
  EXPECT_GE(changes, 3);
  int rowChanges = 0;
  for (int y = 41; y < kHeight; ++y) {
    // Column 200 lies left of the box around the cross, so red pixels cannot add changes to the
    // count.
    rowChanges += isLightGround(image.pixel(200, y)) != isLightGround(image.pixel(200, y - 1));
  }
  EXPECT_GE(rowChanges, 5);

  EXPECT_TRUE(isMarkerRed(image.pixel(kWidth / 2, kHeight / 2)));
  const Span row = redSpan(image, kHeight / 2, 0, kWidth);
  EXPECT_NEAR(row.centreTimesTwo(), kWidth, 3);
  // The span must also be long: a small red spot at the centre would pass the two checks above.
  EXPECT_GT(row.last - row.first, 100);
}

TEST_F(SceneImage, GroundOffLeavesNoGroundInTheNextFrame) {
  drawFrame();
  const QImage image = runInFrame(
      [](Taskora::TaskCommand* command) { return views().ChangeGroundVisible(false, command); });
  EXPECT_FALSE(state().getGroundVisible());
  // Scans the whole image, since a single grey pixel anywhere would mean that some ground was
  // still drawn.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const QRgb pixel = image.pixel(x, y);
      ASSERT_TRUE(isClearColour(pixel) || isMarkerRed(pixel)) << x << ", " << y;
    }
  }
  EXPECT_TRUE(isMarkerRed(image.pixel(kWidth / 2, kHeight / 2)));

  const QImage back = runInFrame(
      [](Taskora::TaskCommand* command) { return views().ChangeGroundVisible(true, command); });
  EXPECT_TRUE(state().getGroundVisible());
  // The bottom row is below the horizon and well away from the cross, so it shows ground as soon
  // as the ground is back.
  EXPECT_TRUE(isGround(back.pixel(100, kHeight - 1)));
}

TEST_F(SceneImage, MarkerOffShowsTheGroundAtTheCentre) {
  const QImage image = runInFrame([](Taskora::TaskCommand* command) {
    return views().ChangeOriginMarkerVisible(false, command);
  });
  EXPECT_FALSE(state().getOriginMarkerVisible());
  EXPECT_TRUE(isGround(image.pixel(kWidth / 2, kHeight / 2)));
  // A first column of -1 means that no red pixel was found in the row.
  EXPECT_EQ(redSpan(image, kHeight / 2, 0, kWidth).first, -1);
}

TEST_F(SceneImage, ShadowsOffAndOnInstallAFreshSoftShadowMapEachTime) {
  osgShadow::ShadowedScene* shadowed = Framewell::SceneCfgShare::instance()->getShadowSceneNode();
  ASSERT_NE(shadowed, nullptr);
  // Holding references keeps the first map alive, so the second cannot be allocated at the same
  // address and the final comparison of pointers is meaningful.
  std::vector<osg::ref_ptr<osgShadow::ShadowTechnique>> maps;
  for (bool on : {true, false, true}) {
    const QImage image = runInFrame(
        [on](Taskora::TaskCommand* command) { return views().ChangeShadowVisible(on, command); });
    EXPECT_EQ(state().getShadowVisible(), on);
    const osgShadow::ShadowSettings* settings = shadowed->getShadowSettings();
    // With shadows on, bit 1 marks what casts and bit 2 what receives; with shadows off both masks
    // become 1 + 2 = 3.
    EXPECT_EQ(settings->getCastsShadowTraversalMask(), on ? 1u : 3u);
    EXPECT_EQ(settings->getReceivesShadowTraversalMask(), on ? 2u : 3u);
    if (on) {
      auto* map = dynamic_cast<osgShadow::SoftShadowMap*>(shadowed->getShadowTechnique());
      ASSERT_NE(map, nullptr);
      maps.emplace_back(map);
    } else {
      EXPECT_EQ(shadowed->getShadowTechnique(), nullptr);
    }
    // The scene is still drawn: the cross at the centre (which shadows itself in part), ground
    // below it.
    const QRgb centre = image.pixel(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(qRed(centre) > 100 && qGreen(centre) < 20 && qBlue(centre) < 20);
    // Compares a pixel at the bottom with one in the clear area near the top, so it needs no exact
    // grey.
    EXPECT_NE(image.pixel(100, kHeight - 1), image.pixel(100, 2));
  }
  // Two of the three passes turn shadows on, and each must have added its map before the two are
  // compared.
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_NE(maps[0], maps[1]);
}

}  // namespace
