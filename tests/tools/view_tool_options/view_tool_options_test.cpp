// The 3D view tools' shared command line: each reader takes what its option allows, leaves the
// value alone when the option is absent, and refuses anything else with a message that names the
// option and the value.
#include "view_tool_options/view_tool_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void defineOptions(QCommandLineParser& parser) {
  parser.addOptions(
      {{"count", "A number.", "n"}, {"size", "A size.", "size"}, {"on", "A switch.", "x"}});
}

struct Parsed {
  bool ok = false;
  int number = 7;
  QSize size{800, 600};
  bool on = false;
  QString error;
};

Parsed parse(const QStringList& arguments) {
  Parsed p;
  QCommandLineParser parser;
  defineOptions(parser);
  p.ok = view_tools::parseArguments(parser, "tool", arguments, p.error) &&
         view_tools::readWholeNumber(parser, "count", -2, 10, p.number, p.error) &&
         view_tools::readSize(parser, "size", 16, 4096, p.size, p.error) &&
         view_tools::readOnOff(parser, "on", p.on, p.error);
  return p;
}

TEST(ViewToolOptions, AbsentOptionsLeaveTheValues) {
  const Parsed p = parse({});
  ASSERT_TRUE(p.ok) << p.error.toStdString();
  EXPECT_EQ(p.number, 7);
  EXPECT_EQ(p.size, QSize(800, 600));
  EXPECT_FALSE(p.on);
}

TEST(ViewToolOptions, ValuesAtTheLimitsAreTaken) {
  Parsed p = parse({"--count", "-2", "--size", "16x4096", "--on", "on"});
  ASSERT_TRUE(p.ok) << p.error.toStdString();
  EXPECT_EQ(p.number, -2);
  EXPECT_EQ(p.size, QSize(16, 4096));
  EXPECT_TRUE(p.on);
  p = parse({"--count", "10", "--on", "off"});
  ASSERT_TRUE(p.ok) << p.error.toStdString();
  EXPECT_EQ(p.number, 10);
  EXPECT_FALSE(p.on);
}

TEST(ViewToolOptions, BadArgumentsAreRefusedNamingTheOptionAndValue) {
  struct Case {
    QStringList arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--count", "11"}, "--count takes a whole number from -2 to 10, not \"11\""},
      {{"--count", "three"}, "--count takes a whole number from -2 to 10, not \"three\""},
      {{"--size", "15x600"}, "--size takes WIDTHxHEIGHT, each 16 to 4096, not \"15x600\""},
      {{"--size", "800"}, "--size takes WIDTHxHEIGHT, each 16 to 4096, not \"800\""},
      {{"--size", "800x600x2"}, "--size takes WIDTHxHEIGHT, each 16 to 4096, not \"800x600x2\""},
      {{"--on", "yes"}, "--on takes on or off, not \"yes\""},
      {{"picture.png"}, "unexpected argument \"picture.png\""},
      {{"--colour", "red"}, "Unknown option 'colour'."},
      {{"--count"}, "Missing value after '--count'."},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.arguments);
    EXPECT_FALSE(p.ok) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(p.error.toStdString(), c.message);
  }
}

TEST(ViewToolOptions, HelpIsAskedByEitherSpelling) {
  char program[] = "tool";
  char help[] = "--help";
  char shortHelp[] = "-h";
  char other[] = "--size";
  char* withHelp[] = {program, other, help};
  char* withShortHelp[] = {program, shortHelp};
  char* without[] = {program, other};
  EXPECT_TRUE(view_tools::asksForHelp(3, withHelp));
  EXPECT_TRUE(view_tools::asksForHelp(2, withShortHelp));
  EXPECT_FALSE(view_tools::asksForHelp(2, without));
  EXPECT_FALSE(view_tools::asksForHelp(1, without)) << "the program's name is no argument";
}

TEST(ViewToolOptions, HelpListsTheDescriptionAndEveryOption) {
  const QString text = view_tools::helpText("Draws a picture.", defineOptions);
  for (const char* part :
       {"Draws a picture.", "--count <n>", "--size <size>", "--on <x>", "--help"}) {
    EXPECT_TRUE(text.contains(part)) << part << " in\n" << text.toStdString();
  }
}

}  // namespace
