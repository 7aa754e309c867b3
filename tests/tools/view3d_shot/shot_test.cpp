#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <vector>

#include "view3d_shot/shot.h"

namespace {

using view3d_shot::ShotOptions;

bool parse(const QStringList& arguments, ShotOptions& options, QString& error) {
  return view3d_shot::parseShotOptions(arguments, options, error);
}

TEST(ShotOptions, DefaultsAndEverySwitch) {
  ShotOptions options;
  QString error;
  ASSERT_TRUE(parse({"-o", "a.png"}, options, error)) << error.toStdString();
  EXPECT_EQ(options.size, QSize(800, 600));
  EXPECT_EQ(options.layout, 0);
  EXPECT_TRUE(options.ground);
  EXPECT_FALSE(options.shadow);
  EXPECT_TRUE(options.marker);
  EXPECT_EQ(options.frames, 3);

  ASSERT_TRUE(parse({"--output", "b.png", "--size", "900x600", "--layout", "2", "--ground", "off",
                     "--shadow", "on", "--marker", "off", "--frames", "7"},
                    options, error))
      << error.toStdString();
  EXPECT_EQ(options.output, "b.png");
  EXPECT_EQ(options.size, QSize(900, 600));
  EXPECT_EQ(options.layout, 2);
  EXPECT_FALSE(options.ground);
  EXPECT_TRUE(options.shadow);
  EXPECT_FALSE(options.marker);
  EXPECT_EQ(options.frames, 7);
}

TEST(ShotOptions, BadValuesAreRefusedWithAReason) {
  const std::vector<QStringList> bad = {
      {},
      {"-o", "a.png", "--size", "800"},
      {"-o", "a.png", "--size", "800x0"},
      {"-o", "a.png", "--size", "axb"},
      {"-o", "a.png", "--layout", "4"},
      {"-o", "a.png", "--layout", "one"},
      {"-o", "a.png", "--ground", "yes"},
      {"-o", "a.png", "--frames", "0"},
      {"-o", "a.png", "--colour", "red"},
      {"-o", "a.png", "extra"},
  };
  for (const QStringList& arguments : bad) {
    ShotOptions options;
    QString error;
    EXPECT_FALSE(parse(arguments, options, error)) << arguments.join(' ').toStdString();
    EXPECT_FALSE(error.isEmpty()) << arguments.join(' ').toStdString();
  }
}

bool near(QRgb pixel, int red, int green, int blue) {
  return std::abs(qRed(pixel) - red) <= 2 && std::abs(qGreen(pixel) - green) <= 2 &&
         std::abs(qBlue(pixel) - blue) <= 2;
}

TEST(Shot, DrawsTheSwitchesItWasGiven) {
  ShotOptions options;
  options.size = QSize(400, 300);
  options.layout = 1;
  options.ground = false;
  QString error;
  const QImage shot = view3d_shot::takeShot(options, error).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull()) << error.toStdString();
  EXPECT_EQ(shot.size(), QSize(400, 300));
  // Two panes of 198 pixels around the separator, no ground, a cross at each pane's centre.
  EXPECT_TRUE(near(shot.pixel(199, 150), 32, 35, 41));
  EXPECT_TRUE(near(shot.pixel(99, 150), 255, 0, 0));
  EXPECT_TRUE(near(shot.pixel(301, 150), 255, 0, 0));
  EXPECT_TRUE(near(shot.pixel(20, 290), 26, 26, 26));

  options.marker = false;
  options.layout = 0;
  const QImage plain = view3d_shot::takeShot(options, error).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(plain.isNull()) << error.toStdString();
  EXPECT_TRUE(near(plain.pixel(200, 150), 26, 26, 26));
  EXPECT_TRUE(near(plain.pixel(199, 150), 26, 26, 26));
}

}  // namespace
