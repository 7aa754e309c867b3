// The BVH text parser: hierarchies into joint trees, value records into frames, text in pieces.
#include <locale.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bvh_text/bvh_text_parser.h"
#include "common/bvh_text/malformed_hierarchies.h"
#include "support/temp_folder.h"

namespace {

// Keeps what the parser reports.
class Collector : public BvhTextParser::Listener {
 public:
  void onFrame(std::unique_ptr<BvhTextFrame> frame) override { frames.push_back(std::move(frame)); }
  void onHierarchy(BvhTextJoint* root) override { roots.push_back(root); }

  // The six slots of a joint in frame i.
  std::vector<float> Slots(std::size_t i, std::uint64_t joint) const {
    std::vector<float> slots;
    for (int c = 0; c < 6; ++c) {
      slots.push_back(frames.at(i)->value(joint, static_cast<BvhChannelType>(c)));
    }
    return slots;
  }

  std::vector<std::unique_ptr<BvhTextFrame>> frames;
  std::vector<BvhTextJoint*> roots;
};

void Feed(BvhTextParser& parser, const std::string& text) {
  parser.parse(text.data(), text.size());
}

const char kSkeleton[] =
    "HIERARCHY\n"
    "ROOT Hips\n"
    "{\n"
    "    OFFSET 0.00 1.00 2.50\n"
    "    CHANNELS 6 Xposition Yposition Zposition Yrotation Xrotation Zrotation\n"
    "    JOINT Spine\n"
    "    {\n"
    "        OFFSET 0 10 0\n"
    "        CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "        End Site\n"
    "        {\n"
    "            OFFSET 0 5 -1.5\n"
    "        }\n"
    "    }\n"
    "    JOINT LeftUpLeg\n"
    "    {\n"
    "        OFFSET 9 0 0\n"
    "        CHANNELS 3 Yrotation Xrotation Zrotation\n"
    "        End Site\n"
    "        {\n"
    "            OFFSET 0 -40 0\n"
    "        }\n"
    "    }\n"
    "}\n"
    "MOTION\n"
    "Frames: 1\n";

// One root joint with the given CHANNELS line.
std::string OneJoint(const std::string& channels) {
  return "HIERARCHY\nROOT A\n{\n  OFFSET 0 0 0\n  CHANNELS " + channels + "\n}\nMOTION\n";
}

TEST(BvhTextParser, AHierarchyBecomesAJointTreeInDepthFirstOrder) {
  BvhTextParser parser;
  Collector collector;
  parser.setListener(&collector);
  Feed(parser, kSkeleton);

  ASSERT_EQ(parser.jointCount(), 3u);
  const BvhTextJoint* hips = parser.rootJoint();
  ASSERT_NE(hips, nullptr);
  ASSERT_EQ(collector.roots, std::vector<BvhTextJoint*>({parser.joint(0)}));
  EXPECT_EQ(hips->name, "Hips");
  EXPECT_EQ(hips->parent, nullptr);
  EXPECT_FALSE(hips->hasEndSite);
  EXPECT_DOUBLE_EQ(hips->offset[2], 2.5);
  EXPECT_EQ(hips->channels,
            std::vector<BvhChannelType>({kBvhXposition, kBvhYposition, kBvhZposition, kBvhYrotation,
                                         kBvhXrotation, kBvhZrotation}));
  ASSERT_EQ(hips->children.size(), 2u);

  const BvhTextJoint* spine = hips->children[0];
  const BvhTextJoint* leg = hips->children[1];
  EXPECT_EQ(spine, parser.joint(1));
  EXPECT_EQ(leg, parser.joint(2));
  EXPECT_EQ(spine->name, "Spine");
  EXPECT_EQ(leg->name, "LeftUpLeg");
  EXPECT_EQ(spine->index, 1u);
  EXPECT_EQ(leg->index, 2u);
  EXPECT_EQ(spine->parent, hips);
  EXPECT_DOUBLE_EQ(spine->offset[1], 10.0);
  EXPECT_TRUE(spine->hasEndSite);
  EXPECT_DOUBLE_EQ(spine->endSiteOffset[1], 5.0);
  EXPECT_DOUBLE_EQ(spine->endSiteOffset[2], -1.5);
  EXPECT_DOUBLE_EQ(leg->offset[0], 9.0);
  EXPECT_DOUBLE_EQ(leg->endSiteOffset[1], -40.0);
  EXPECT_EQ(spine->channels,
            std::vector<BvhChannelType>({kBvhZrotation, kBvhXrotation, kBvhYrotation}));

  ASSERT_EQ(parser.columns().size(), 12u);
  EXPECT_EQ(parser.columns()[6].joint, spine);
  EXPECT_EQ(parser.columns()[6].channel, kBvhZrotation);
}

TEST(BvhTextParser, AValueRecordFillsEachColumnsJointAndChannel) {
  BvhTextParser parser;
  Collector collector;
  parser.setListener(&collector);
  Feed(parser, std::string(kSkeleton) + "||1 2 3 4 5 6 7 8 9 10 11 12||");

  ASSERT_EQ(collector.frames.size(), 1u);
  EXPECT_EQ(collector.frames[0]->jointCount(), 3u);
  // Slots in channel order X, Y, Z position, X, Y, Z rotation.
  EXPECT_EQ(collector.Slots(0, 0), std::vector<float>({1, 2, 3, 5, 4, 6}));
  EXPECT_EQ(collector.Slots(0, 1), std::vector<float>({0, 0, 0, 8, 9, 7}));
  EXPECT_EQ(collector.Slots(0, 2), std::vector<float>({0, 0, 0, 11, 10, 12}));
}

TEST(BvhTextParser, ValueRecordsTakeTheirTokensColumnByColumn) {
  const struct {
    const char* channels;
    const char* record;
    std::vector<float> slots;  // X, Y, Z position, X, Y, Z rotation
  } cases[] = {
      // The last token stands without a blank after it, and is negative.
      {"3 Xrotation Yrotation Zrotation", "1 2 -3||", {0, 0, 0, 1, 2, -3}},
      // With two columns the third value has nowhere to go.
      {"2 Xrotation Yrotation", "1 2 -3||", {0, 0, 0, 1, 2, 0}},
      // Two separators in a row: an empty value that still uses up its column.
      {"3 Xrotation Yrotation Zrotation", "1  3||", {0, 0, 0, 1, 0, 3}},
      // A trailing blank leaves an empty last token, which is not a value.
      {"3 Xrotation Yrotation Zrotation", "1 2 3 ||", {0, 0, 0, 1, 2, 3}},
      // A last token that does not begin like a number is not stored.
      {"3 Xrotation Yrotation Zrotation", "+1 2 x||", {0, 0, 0, 1, 2, 0}},
      // The column of an unknown channel name is skipped, not shifted.
      {"3 Xrotation Twist Zrotation", "1 2 3||", {0, 0, 0, 1, 0, 3}},
      // A channel name that begins with a known one takes its code.
      {"1 Zpositions", "7||", {0, 0, 7, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.channels) + " / " + c.record);
    BvhTextParser parser;
    Collector collector;
    parser.setListener(&collector);
    Feed(parser, OneJoint(c.channels) + "||" + c.record);
    ASSERT_EQ(collector.frames.size(), 1u);
    EXPECT_EQ(collector.Slots(0, 0), c.slots);
  }
}

TEST(BvhTextParser, RecordsCutBetweenPiecesWaitForTheirDelimiter) {
  const struct {
    std::vector<std::string> pieces;
    std::vector<std::vector<float>> frames;  // rotation X, Y, Z of each frame
  } cases[] = {
      {{"1 2", " 3||4 5 6||7 8 ", "9||"}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
      // A piece without a delimiter only grows the waiting record.
      {{"1", " 2", " 3", "||"}, {{1, 2, 3}}},
      // The delimiter itself cut in two.
      {{"1 2 3|", "|4 5 6||"}, {{1, 2, 3}, {4, 5, 6}}},
      // An unfinished record reports nothing.
      {{"1 2 3"}, {}},
  };
  for (const auto& c : cases) {
    BvhTextParser parser;
    Collector collector;
    parser.setListener(&collector);
    Feed(parser, OneJoint("3 Xrotation Yrotation Zrotation") + "||");
    for (const std::string& piece : c.pieces) Feed(parser, piece);
    std::vector<std::vector<float>> frames;
    for (std::size_t i = 0; i < collector.frames.size(); ++i) {
      const std::vector<float> slots = collector.Slots(i, 0);
      frames.push_back({slots[3], slots[4], slots[5]});
    }
    EXPECT_EQ(frames, c.frames) << c.pieces.front();
  }
}

TEST(BvhTextParser, AWaitingRecordThatIsNoNumberIsReadAsAHierarchy) {
  BvhTextParser parser;
  Collector collector;
  parser.setListener(&collector);
  Feed(parser, "1 2||  ");
  EXPECT_EQ(parser.jointCount(), 0u);
  Feed(parser, OneJoint("3 Xrotation Yrotation Zrotation") + "||4 5 6||");
  ASSERT_EQ(parser.jointCount(), 1u);
  EXPECT_EQ(parser.rootJoint()->name, "A");
  ASSERT_EQ(collector.frames.size(), 2u);
  EXPECT_EQ(collector.frames[0]->jointCount(), 0u);
  EXPECT_EQ(collector.Slots(1, 0), std::vector<float>({0, 0, 0, 4, 5, 6}));
}

TEST(BvhTextParser, UnreadableHierarchiesKeepWhatWasReadBeforeTheFault) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> joints;
  } cases[] = {
      {"no HIERARCHY keyword", "ROOT A\n{\n OFFSET 0 0 0\n}\n", {}},
      {"a JOINT with no joint around it",
       "HIERARCHY\nJOINT Lost\nROOT A\n{\n OFFSET 0 0 0\n}\n",
       {"A"}},
      {"a second CHANNELS line of a joint",
       "HIERARCHY\nROOT A\n{\n CHANNELS 3 Xrotation Yrotation Zrotation\n CHANNELS 1 Xposition\n"
       " JOINT B\n {\n }\n}\n",
       {"A"}},
      {"a channel count larger than the text",
       "HIERARCHY\nROOT A\n{\n CHANNELS 4000000000000 Xrotation\n JOINT B\n {\n }\n}\n",
       {"A"}},
      {"a joint whose name stops at an underscore",
       "HIERARCHY\nROOT A\n{\n JOINT Left_Arm\n {\n }\n}\n",
       {"A", "Left"}},
  };
  for (const auto& c : cases) {
    BvhTextParser parser;
    Feed(parser, c.text);
    std::vector<std::string> joints;
    for (std::size_t i = 0; i < parser.jointCount(); ++i) joints.push_back(parser.joint(i)->name);
    EXPECT_EQ(joints, c.joints) << c.name;
  }
}

TEST(BvhTextParser, AnAdoptedTreeGetsColumnsAndTakesFrames) {
  auto* root = new BvhTextJoint;
  root->name = "Hips";
  root->index = 0;
  root->addChannel(kBvhYposition);
  auto* head = new BvhTextJoint;
  head->name = "Head";
  head->index = 1;
  head->addChannel(kBvhZrotation);
  root->addChild(head);

  BvhTextParser parser;
  Collector collector;
  parser.setListener(&collector);
  Feed(parser, kSkeleton);
  parser.adoptHierarchy(root);
  ASSERT_EQ(parser.jointCount(), 2u);
  EXPECT_EQ(parser.rootJoint(), root);
  EXPECT_EQ(parser.joint(1), head);
  EXPECT_EQ(head->parent, root);
  ASSERT_EQ(parser.columns().size(), 2u);

  Feed(parser, "5 -6||");
  ASSERT_EQ(collector.frames.size(), 1u);
  EXPECT_EQ(collector.Slots(0, 0), std::vector<float>({0, 5, 0, 0, 0, 0}));
  EXPECT_EQ(collector.Slots(0, 1), std::vector<float>({0, 0, 0, 0, 0, -6}));

  parser.clear();
  EXPECT_EQ(parser.jointCount(), 0u);
  EXPECT_EQ(parser.rootJoint(), nullptr);
  EXPECT_TRUE(parser.columns().empty());
}

TEST(BvhTextParser, FramesWithoutAListenerAreDropped) {
  BvhTextParser parser;
  Feed(parser, std::string(kSkeleton) + "||1 2 3||4 5");
  Feed(parser, std::string());
  parser.parse(nullptr, 10);
  EXPECT_EQ(parser.jointCount(), 3u);
}

// A line per joint of a parser: its parent's index, name, offset, end site and channel codes.
std::vector<std::string> describe(const BvhTextParser& parser) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < parser.jointCount(); ++i) {
    const BvhTextJoint& joint = *parser.joint(i);
    std::string line =
        (joint.parent != nullptr ? std::to_string(joint.parent->index) : "-") + " " + joint.name;
    for (double value : joint.offset) line += " " + std::to_string(value);
    if (joint.hasEndSite) {
      line += " end";
      for (double value : joint.endSiteOffset) line += " " + std::to_string(value);
    }
    for (BvhChannelType channel : joint.channels) line += " c" + std::to_string(channel);
    lines.push_back(line);
  }
  return lines;
}

TEST(BvhTextParser, AWellFormedHierarchyIsReadWhole) {
  const std::string joint =
      "HIERARCHY ROOT A { OFFSET 0 1 2 CHANNELS 3 Xrotation Yrotation Zrotation";
  const struct {
    const char* what;
    std::string text;
    std::size_t joints;
  } cases[] = {
      {"a file's header, up to MOTION", kSkeleton, 3},
      {"the root's brace the last character", joint + " }", 1},
      {"white space first, and lines ended by CR LF",
       " \r\nHIERARCHY\r\nROOT A\r\n{\r\n\tOFFSET 0 1 2\r\n\tCHANNELS 3 Xrotation Yrotation "
       "Zrotation\r\n\tEnd Site\r\n\t{\r\n\t\tOFFSET 0 0 1\r\n\t}\r\n}\r\n",
       1},
      {"names of digits, points, signs and dashes",
       "HIERARCHY ROOT 0.Hips+1 { OFFSET 0 0 0 CHANNELS 3 Xrotation Yrotation Zrotation JOINT "
       "L-Arm { OFFSET -1.5e1 +2 .5 CHANNELS 0 } }",
       2},
      // What follows MOTION is not read.
      {"MOTION and anything after it", joint + " }\nMOTION ROOT { } } garbage", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BvhTextParser parser;
    Collector collector;
    parser.setListener(&collector);
    std::string fault = "not cleared";
    EXPECT_TRUE(parser.readHierarchy(c.text, &fault));
    EXPECT_EQ(fault, "");
    EXPECT_EQ(parser.jointCount(), c.joints);
    EXPECT_TRUE(collector.roots.empty());
  }
  BvhTextParser parser;
  ASSERT_TRUE(parser.readHierarchy(kSkeleton));
  BvhTextParser pieces;
  Feed(pieces, kSkeleton);
  EXPECT_EQ(describe(parser), describe(pieces));
  EXPECT_EQ(parser.columns().size(), 12u);
}

// Texts that leave the BVH grammar are refused with what is wrong; the joints read stay what
// parse() reads of the same text.
TEST(BvhTextParser, AHierarchyOutsideTheGrammarIsRefused) {
  for (const auto& c : bvhtexts::malformedHierarchies()) {
    SCOPED_TRACE(c.what);
    BvhTextParser parser;
    std::string fault;
    EXPECT_FALSE(parser.readHierarchy(c.text, &fault));
    EXPECT_NE(fault, "");
    EXPECT_FALSE(parser.readHierarchy(c.text));
    BvhTextParser pieces;
    Feed(pieces, c.text + "\n");
    BvhTextParser once;
    once.readHierarchy(c.text);
    EXPECT_EQ(describe(once), describe(pieces));
  }
}

// A text cut anywhere before its root's closing brace is refused; reading stays inside the text
// (the sanitizer watches each cut, handed over as a view of exactly that many characters).
TEST(BvhTextParser, EveryCutBeforeTheLastBraceIsRefused) {
  const std::string text =
      "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 90 0\n  CHANNELS 6 Xposition Yposition Zposition "
      "Yrotation Xrotation Zrotation\n  JOINT Spine\n  {\n    OFFSET 0 10.5 0\n    CHANNELS 3 "
      "Yrotation Xrotation Zrotation\n    End Site\n    {\n      OFFSET 0 -8 19.6\n    }\n  }\n}\n";
  const std::size_t lastBrace = text.rfind('}');
  for (std::size_t length = 0; length < text.size(); ++length) {
    const std::vector<char> copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    BvhTextParser parser;
    EXPECT_EQ(parser.readHierarchy(std::string_view(copy.data(), copy.size())), length > lastBrace)
        << "cut at " << length;
  }
}

// Puts the program's numbers in a locale for the life of the object, then back in the one before.
// The program's only thread calls it: the locale is the whole process's.
class ScopedNumericLocale {
 public:
  explicit ScopedNumericLocale(const char* name) : before_(setlocale(LC_NUMERIC, nullptr)) {
    set_ = setlocale(LC_NUMERIC, name) != nullptr;
  }
  ~ScopedNumericLocale() { setlocale(LC_NUMERIC, before_.c_str()); }
  ScopedNumericLocale(const ScopedNumericLocale&) = delete;
  ScopedNumericLocale& operator=(const ScopedNumericLocale&) = delete;

  bool set() const { return set_; }

 private:
  std::string before_;
  bool set_ = false;
};

// A Qt program takes the user's locale, whose numbers may have a decimal comma; BVH text always has
// a point, and reads the same whatever the program's locale.
TEST(BvhTextParser, NumbersReadAlikeInALocaleWithADecimalComma) {
  // A German locale made for this test alone: the machine need not have one installed.
  testsupport::TempFolder folder("bvh_text_locale");
  const std::string make = "localedef -i de_DE -f UTF-8 '" + folder.File("de_DE.UTF-8") + "'";
  std::system(make.c_str());
  const testsupport::ScopedEnv localePath("LOCPATH", folder.Path().c_str());
  BvhTextParser parser;
  Collector collector;
  parser.setListener(&collector);
  {
    const ScopedNumericLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.set()) << "localedef could not make de_DE.UTF-8";
    ASSERT_STREQ(localeconv()->decimal_point, ",");
    Feed(parser, std::string(kSkeleton) + "||1.5 -2.25 3.125||");
  }

  ASSERT_EQ(parser.jointCount(), 3u);
  EXPECT_DOUBLE_EQ(parser.joint(0)->offset[2], 2.5);
  EXPECT_DOUBLE_EQ(parser.joint(1)->endSiteOffset[2], -1.5);
  ASSERT_EQ(collector.frames.size(), 1u);
  EXPECT_EQ(collector.Slots(0, 0), std::vector<float>({1.5f, -2.25f, 3.125f, 0, 0, 0}));
}

}  // namespace
