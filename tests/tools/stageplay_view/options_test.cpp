// stageplay_view's command line: the defaults, every option, and bad values refused with a reason.
#include <gtest/gtest.h>

#include <vector>

#include "stageplay_view/view_options.h"

namespace {

using stageplay_view::parseViewOptions;
using stageplay_view::ViewOptions;

// Runs parseViewOptions on argument lists and checks the ViewOptions it fills, or the error text
// it leaves when it returns false. The first test parses an empty list and then a full one into
// the same object; the second feeds it a table of bad lists.
TEST(ViewOptions, DefaultsAndEveryOption) {
  ViewOptions options;
  QString error;
  ASSERT_TRUE(parseViewOptions({}, options, error)) << error.toStdString();
  EXPECT_EQ(options.feed.clip, "01_01.bvh");
  EXPECT_EQ(options.feed.clipSeconds, 20);
  EXPECT_EQ(options.feed.actors, 1);
  EXPECT_EQ(options.feed.withDisplacement, 0);
  EXPECT_EQ(options.size, QSize(800, 600));
  EXPECT_EQ(options.layout, 0);
  EXPECT_FALSE(options.shadow);
  EXPECT_TRUE(options.screenshot.isEmpty());

  // Every value here differs from its default, so an option that was parsed but not stored would
  // show.
  ASSERT_TRUE(parseViewOptions(
      {"--clip", "/clips/walk.bvh", "--seconds", "5", "--actors", "4", "--displacement", "--size",
       "1024x768", "--layout", "3", "--shadow", "--frames", "12", "--screenshot", "view.png"},
      options, error))
      << error.toStdString();
  EXPECT_EQ(options.feed.clip, "/clips/walk.bvh");
  EXPECT_EQ(options.feed.clipSeconds, 5);
  EXPECT_EQ(options.feed.actors, 4);
  EXPECT_EQ(options.feed.withDisplacement, 1);
  EXPECT_EQ(options.size, QSize(1024, 768));
  EXPECT_EQ(options.layout, 3);
  EXPECT_TRUE(options.shadow);
  EXPECT_EQ(options.frames, 12);
  EXPECT_EQ(options.screenshot, "view.png");
}

TEST(ViewOptions, BadValuesAreRefusedWithAReason) {
  // The numeric entries sit just outside a limit, such as 601 seconds or 5 actors. A frame count
  // is refused without a screenshot, and so is a count of 0 with one.
  const std::vector<QStringList> bad = {
      {"--seconds", "0"},   {"--seconds", "601"},
      {"--actors", "5"},    {"--actors", "two"},
      {"--layout", "4"},    {"--size", "800"},
      {"--size", "63x600"}, {"--size", "axb"},
      {"--frames", "5"},    {"--frames", "0", "--screenshot", "a.png"},
      {"--colour", "red"},
  };
  for (const QStringList& arguments : bad) {
    // Fresh objects per case, so a reason left by an earlier case cannot satisfy the check on
    // error.
    ViewOptions options;
    QString error;
    EXPECT_FALSE(parseViewOptions(arguments, options, error)) << arguments.join(' ').toStdString();
    EXPECT_FALSE(error.isEmpty()) << arguments.join(' ').toStdString();
  }
}

}  // namespace
