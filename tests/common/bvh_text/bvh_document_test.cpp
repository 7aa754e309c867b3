// The BVH document model: whole files read into node trees with their motion, and written back in
// the one fixed layout, which Assimp, an independent reader, reads as the same motion.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bvh_text/bvh_document.h"
#include "common/bvh_text/decimal_comma_locale.h"
#include "support/assimp_motion.h"
#include "support/temp_folder.h"

namespace {

using testsupport::readFileText;
using testsupport::TempFolder;
using testsupport::writeFileBytes;

// Three joints in three channel orders; the leg has positions in an order of its own. The file
// claims five frames and holds two.
const char kHierarchy[] =
    "HIERARCHY\n"
    "ROOT Hips\n"
    "{\n"
    "  OFFSET 1 2 3.25\n"
    "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "  JOINT Spine\n"
    "  {\n"
    "    OFFSET 0 10.5 0\n"
    "    CHANNELS 3 Yrotation Zrotation Xrotation\n"
    "    End Site\n"
    "    {\n"
    "      OFFSET 0 5 -0.125\n"
    "    }\n"
    "  }\n"
    "  JOINT LeftUpLeg\n"
    "  {\n"
    "    OFFSET 9 0 0\n"
    "    CHANNELS 6 Yposition Xposition Zposition Xrotation Yrotation Zrotation\n"
    "    End Site\n"
    "    {\n"
    "      OFFSET 0 -40 0\n"
    "    }\n"
    "  }\n"
    "}\n";
// Each line has fifteen numbers: six for Hips, three for Spine and six for LeftUpLeg. The second
// line differs from the first in every number, so a value taken from the wrong frame shows.
const char kMotion[] =
    "MOTION\n"
    "Frames: 5\n"
    "Frame Time: 0.0104167\n"
    "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n"
    "-1 -2 -3 40 50 60 70 80 90 -10 -11 -12 -13 -14 -15\n";

// Writes the text byte for byte, so carriage returns and a missing last line feed reach the reader
// unchanged. It returns the path, and a repeated name replaces the earlier file.
std::string writeDocument(const TempFolder& folder, const std::string& name,
                          const std::string& text) {
  writeFileBytes(folder.File(name), std::vector<std::uint8_t>(text.begin(), text.end()));
  return folder.File(name);
}

std::vector<std::string> nodeNames(const std::vector<BvhNode*>& nodes) {
  std::vector<std::string> names;
  for (const BvhNode* node : nodes) names.push_back(node->name);
  return names;
}

TEST(BvhDocument, AFileBecomesNodesWithTheirMotionInXYZOrder) {
  TempFolder folder("bvh_document");
  const BvhDocument document =
      ReadBvhFile(writeDocument(folder, "a.bvh", std::string(kHierarchy) + kMotion));
  ASSERT_NE(document.root, nullptr);
  EXPECT_FLOAT_EQ(document.frameTime, 0.0104167f);
  const BvhNode& hips = *document.root;
  EXPECT_EQ(hips.name, "Hips");
  // The orders record how the file lists its channels, while the values are always stored as X, Y,
  // Z. The writer needs both to restore the file's columns.
  EXPECT_EQ(hips.positionOrder, kOrderXYZ);
  EXPECT_EQ(hips.rotationOrder, kOrderZXY);
  EXPECT_EQ(hips.offset[2], 3.25f);
  // The file's order Z X Y for 4 5 6 is X 5, Y 6, Z 4.
  EXPECT_EQ(hips.values, std::vector<float>({1, 2, 3, 5, 6, 4, -1, -2, -3, 50, 60, 40}));
  // The count follows from the values held: twelve numbers at six per frame are two frames,
  // whatever the file claims.
  EXPECT_EQ(hips.frameCount(), 2u);

  ASSERT_EQ(hips.children.size(), 2u);
  const BvhNode& spine = *hips.children[0];
  // Without position channels a node stores three values per frame instead of six.
  EXPECT_EQ(spine.positionOrder, kNoChannels);
  EXPECT_EQ(spine.rotationOrder, kOrderYZX);
  // The columns 7 8 9 stand for Y Z X, which gives X 9, Y 7, Z 8.
  EXPECT_EQ(spine.values, std::vector<float>({9, 7, 8, 90, 70, 80}));
  ASSERT_EQ(spine.children.size(), 1u);
  const BvhNode& tip = *spine.children[0];
  // An end site is a node of the tree with an offset but no channels. Its name is set by the
  // reader, not taken from the file.
  EXPECT_TRUE(tip.isEndSite);
  EXPECT_EQ(tip.name, "EndSite");
  EXPECT_EQ(tip.offset[2], -0.125f);
  EXPECT_TRUE(tip.values.empty());
  // The root has depth 0, so a child of Spine has depth 2.
  EXPECT_EQ(tip.depth(), 2);

  const BvhNode& leg = *hips.children[1];
  EXPECT_EQ(leg.positionOrder, kOrderYXZ);
  // Positions 10 11 12 stand for Y X Z and become 11 10 12. The rotations are already in X Y Z
  // order and stay as they are.
  EXPECT_EQ(leg.values, std::vector<float>({11, 10, 12, 13, 14, 15, -11, -10, -12, -13, -14, -15}));
  // The list runs depth first in file order, which is also the order of the columns on a frame
  // line. End sites have no columns and are left out.
  EXPECT_EQ(nodeNames(CollectMotionNodes(document.root.get())),
            std::vector<std::string>({"Hips", "Spine", "LeftUpLeg"}));
}

// Lines around and inside the form that read the same.
TEST(BvhDocument, WhatReadsTheSame) {
  // One frame with a different number in each column, so that a shift by one column changes the
  // values of some joint.
  const std::string motion = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"colons attached",
       std::string(kHierarchy) + "MOTION\nFrames: 1\nFrame Time: 0.5\n" + motion},
      {"colons standing as words of their own",
       std::string(kHierarchy) + "MOTION\nFrames : 1\nFrame Time : 0.5\n" + motion},
      {"carriage returns before the line feeds, empty lines between",
       "HIERARCHY\r\n\r\nROOT Hips\r\n{\r\n OFFSET 1 2 3.25\r\n CHANNELS 6 Xposition Yposition "
       "Zposition Zrotation Xrotation Yrotation\r\n JOINT Spine\r\n {\r\n OFFSET 0 10.5 0\r\n"
       " CHANNELS 3 Yrotation Zrotation Xrotation\r\n End Site\r\n {\r\n OFFSET 0 5 -0.125\r\n"
       " }\r\n }\r\n JOINT LeftUpLeg\r\n {\r\n OFFSET 9 0 0\r\n CHANNELS 6 Yposition Xposition "
       "Zposition Xrotation Yrotation Zrotation\r\n End Site\r\n {\r\n OFFSET 0 -40 0\r\n }\r\n"
       " }\r\n}\r\nMOTION\r\n\r\nFrames: 1\r\nFrame Time: 0.5\r\n1 2 3 4 5 6 7 8 9 10 11 12 13 "
       "14 15\r\n"},
      {"lines before the hierarchy, numbers beyond the channels",
       "written by hand\n" + std::string(kHierarchy) +
           "MOTION\nFrames: 1\nFrame Time: 0.5\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n"},
      {"no line feed at the end", std::string(kHierarchy) +
                                      "MOTION\nFrames: 1\nFrame Time: 0.5\n1 2 3 4 5 6 7 8 9 10 "
                                      "11 12 13 14 15"},
  };
  TempFolder folder("bvh_document");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BvhDocument document = ReadBvhFile(writeDocument(folder, "case.bvh", c.text));
    ASSERT_NE(document.root, nullptr);
    EXPECT_FLOAT_EQ(document.frameTime, 0.5f);
    // Hips has the first six columns and LeftUpLeg the last six, so these two checks catch a shift
    // at either end of the line. In the case with seventeen numbers, 16 and 17 are ignored.
    EXPECT_EQ(document.root->values, std::vector<float>({1, 2, 3, 5, 6, 4}));
    EXPECT_EQ(document.root->children.at(1)->values, std::vector<float>({11, 10, 12, 13, 14, 15}));
  }
}

// A frame line with fewer numbers than channels reads the missing ones as 0, so that every node
// keeps the same number of frames and the writer never reads past a node's values.
TEST(BvhDocument, AShortFrameLineReadsTheMissingNumbersAsZero) {
  TempFolder folder("bvh_document");
  const BvhDocument document = ReadBvhFile(writeDocument(
      folder, "short.bvh",
      std::string(kHierarchy) + "MOTION\nFrames: 2\nFrame Time: 0.5\n1 2 3 4 5 6 7 8\n1 x 3\n"));
  ASSERT_NE(document.root, nullptr);
  for (const BvhNode* node : CollectMotionNodes(document.root.get())) {
    // Equal counts are what lets the writer go through all nodes frame by frame with one index.
    EXPECT_EQ(node->frameCount(), 2u) << node->name;
  }
  // On the second line reading stops at the x: the 3 after it is not used, and all columns but the
  // first are 0.
  EXPECT_EQ(document.root->values, std::vector<float>({1, 2, 3, 5, 6, 4, 1, 0, 0, 0, 0, 0}));
  // The first line ends after 8, so Spine gets Y 7 and Z 8 while X, its last column, is missing
  // and becomes 0.
  EXPECT_EQ(document.root->children[0]->values, std::vector<float>({0, 7, 8, 0, 0, 0}));
  const std::string path = folder.File("short_written.bvh");
  ASSERT_TRUE(WriteBvhFile(document, path));
  // The short line comes back at full width, as a 1 and fourteen zeros.
  EXPECT_NE(readFileText(path).find("\n1.00000000 0.00000000 0.00000000 0.00000000 0.00000000 "
                                    "0.00000000 0.00000000 0.00000000 0.00000000 0.00000000 "
                                    "0.00000000 0.00000000 0.00000000 0.00000000 0.00000000 \n"),
            std::string::npos);
}

// The name must match as a whole word and in its case. A tab separates as well as a space does,
// and the word ROOT itself may be missing.
TEST(BvhDocument, TheRootMustBeHips) {
  const struct {
    const char* rootLine;
    bool read;
  } cases[] = {
      {"ROOT Hips", true},  {"ROOT\tHips", true},   {"Hips", true},         {"ROOT Hip", false},
      {"ROOT hips", false}, {"ROOT Pelvis", false}, {"ROOT Hips_1", false}, {"", false},
  };
  TempFolder folder("bvh_document");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rootLine);
    std::string text = std::string(kHierarchy) + kMotion;
    // Nine is the length of "ROOT Hips".
    text.replace(text.find("ROOT Hips"), 9, c.rootLine);
    const BvhDocument document = ReadBvhFile(writeDocument(folder, "root.bvh", text));
    // Stops the test on a mismatch, since the name below is read through the root.
    ASSERT_EQ(document.root != nullptr, c.read);
    if (c.read) {
      EXPECT_EQ(document.root->name, "Hips");
    }
  }
}

// Every failure gives an empty document and frees what was built (the sanitized build's leak
// check sees to that).
TEST(BvhDocument, EveryFailureGivesAnEmptyDocument) {
  // The cases break the file at different depths. Those after the hierarchy, such as a bad frame
  // count, find a complete tree already built, and the reader has to give that up too.
  const std::string text = std::string(kHierarchy) + kMotion;
  // Each case replaces the first occurrence of a piece of the good file.
  const struct {
    const char* what;
    const char* piece;
    const char* replacement;
  } cases[] = {
      {"no HIERARCHY", "HIERARCHY", "HIERARCHIES"},
      {"no Hips on the root line", "ROOT Hips", "ROOT Chest"},
      {"a block without its brace", "  {\n    OFFSET 0 10.5", "    OFFSET 0 10.5"},
      {"an OFFSET of two numbers", "OFFSET 9 0 0", "OFFSET 9 0"},
      {"an OFFSET that is no number", "OFFSET 9 0 0", "OFFSET 9 0 zero"},
      {"a missing OFFSET", "    OFFSET 0 10.5 0\n", ""},
      {"a CHANNELS count of 4", "CHANNELS 3 Yrotation", "CHANNELS 4 Yrotation"},
      {"a CHANNELS count that does not match the names", "CHANNELS 3 Yrotation Zrotation Xrotation",
       "CHANNELS 3 Yrotation Zrotation"},
      {"an axis twice", "CHANNELS 3 Yrotation Zrotation Xrotation",
       "CHANNELS 3 Yrotation Yrotation Xrotation"},
      {"positions where rotations stand", "CHANNELS 3 Yrotation Zrotation Xrotation",
       "CHANNELS 3 Yposition Zposition Xposition"},
      {"rotations before positions", "Yposition Xposition Zposition Xrotation Yrotation Zrotation",
       "Xrotation Yrotation Zrotation Yposition Xposition Zposition"},
      {"a misspelt channel", "Xrotation Yrotation Zrotation", "Xrotation Yrotation Zrotations"},
      {"another first word in a block", "  JOINT LeftUpLeg", "  JIONT LeftUpLeg"},
      {"a JOINT without a name", "  JOINT LeftUpLeg", "  JOINT"},
      {"an End without a second word", "    End Site\n    {\n      OFFSET 0 -40",
       "    End\n    {\n      OFFSET 0 -40"},
      {"an end site without its closing brace", "      OFFSET 0 5 -0.125\n    }\n",
       "      OFFSET 0 5 -0.125\n"},
      {"no MOTION", "MOTION", "MOTIONS"},
      {"no Frames", "Frames: 5", "Frame: 5"},
      {"a frame count that is no number", "Frames: 5", "Frames: five"},
      {"no Frame Time", "Frame Time: 0.0104167", "Frame Tim: 0.0104167"},
      {"a frame time that is no number", "Frame Time: 0.0104167", "Frame Time: fast"},
      {"the file ends inside the hierarchy", "}\nMOTION", "\nMOTION"},
  };
  TempFolder folder("bvh_document");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string broken = text;
    // The first occurrence decides which joint is hit: "OFFSET 9 0 0" stands only in LeftUpLeg,
    // and so does the sequence Xrotation Yrotation Zrotation.
    const std::size_t at = broken.find(c.piece);
    // Guards the table: a piece that no longer occurs in the good file would make replace throw.
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, std::string(c.piece).size(), c.replacement);
    const BvhDocument document = ReadBvhFile(writeDocument(folder, "broken.bvh", broken));
    EXPECT_EQ(document.root, nullptr);
    // The frame time is cleared with the root, so no half-read document is left for a caller to
    // mistake for a result.
    EXPECT_EQ(document.frameTime, 0.0f);
  }
  EXPECT_EQ(ReadBvhFile(folder.File("missing.bvh")).root, nullptr);
  // On Linux a folder can be opened for reading, but reading from it fails, so a successful open
  // is not enough.
  EXPECT_EQ(ReadBvhFile(folder.Path()).root, nullptr) << "a folder";
}

TEST(BvhDocument, WrittenBackKeepsTheOrdersInTheFixedLayout) {
  TempFolder folder("bvh_document");
  BvhDocument document =
      ReadBvhFile(writeDocument(folder, "a.bvh", std::string(kHierarchy) + kMotion));
  ASSERT_NE(document.root, nullptr);
  document.root->name = "Pelvis";  // the root is written as Hips whatever its name
  const std::string path = folder.File("written.bvh");
  ASSERT_TRUE(WriteBvhFile(document, path));
  // Every level is indented by four spaces. Numbers have eight decimals, except the third of an
  // OFFSET, which has ten. Each frame line ends with a space before its line feed, and an empty
  // line follows MOTION. The stored 5 6 4 of Hips goes out as 4 5 6 again, in its order Z X Y, and
  // the frame count is the 2 held, not the 5 claimed.
  EXPECT_EQ(readFileText(path),
            "HIERARCHY\n"
            "ROOT Hips\n"
            "{\n"
            "    OFFSET 1.00000000 2.00000000 3.2500000000\n"
            "    CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
            "    JOINT Spine\n"
            "    {\n"
            "        OFFSET 0.00000000 10.50000000 0.0000000000\n"
            "        CHANNELS 3 Yrotation Zrotation Xrotation\n"
            "        End Site\n"
            "        {\n"
            "            OFFSET 0.00000000 5.00000000 -0.1250000000\n"
            "        }\n"
            "    }\n"
            "    JOINT LeftUpLeg\n"
            "    {\n"
            "        OFFSET 9.00000000 0.00000000 0.0000000000\n"
            "        CHANNELS 6 Yposition Xposition Zposition Xrotation Yrotation Zrotation\n"
            "        End Site\n"
            "        {\n"
            "            OFFSET 0.00000000 -40.00000000 0.0000000000\n"
            "        }\n"
            "    }\n"
            "}\n"
            "MOTION\n"
            "\n"
            "Frames: 2\n"
            "Frame Time: 0.01041670\n"
            "1.00000000 2.00000000 3.00000000 4.00000000 5.00000000 6.00000000 7.00000000 "
            "8.00000000 9.00000000 10.00000000 11.00000000 12.00000000 13.00000000 14.00000000 "
            "15.00000000 \n"
            "-1.00000000 -2.00000000 -3.00000000 40.00000000 50.00000000 60.00000000 70.00000000 "
            "80.00000000 90.00000000 -10.00000000 -11.00000000 -12.00000000 -13.00000000 "
            "-14.00000000 -15.00000000 \n");

  // Read again, the written file gives the same document.
  const BvhDocument again = ReadBvhFile(path);
  ASSERT_NE(again.root, nullptr);
  const std::vector<BvhNode*> before = CollectMotionNodes(document.root.get());
  const std::vector<BvhNode*> after = CollectMotionNodes(again.root.get());
  // The lists are compared by index below, so they must have equal length. Names are not compared,
  // because the root is Pelvis in memory and Hips in the file.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i]->positionOrder, before[i]->positionOrder);
    EXPECT_EQ(after[i]->rotationOrder, before[i]->rotationOrder);
    EXPECT_EQ(after[i]->values, before[i]->values);
  }
}

TEST(BvhDocument, WritingNeedsARootAndAFile) {
  TempFolder folder("bvh_document");
  const BvhDocument empty;
  EXPECT_FALSE(WriteBvhFile(empty, folder.File("empty.bvh")));
  // The root is checked before the file is opened, so a refused write leaves nothing behind.
  EXPECT_TRUE(folder.Entries().empty()) << "no file for an empty document";

  BvhDocument document;
  // The document takes ownership of the node.
  document.setRoot(std::make_unique<BvhNode>());
  // Gives the node three rotation channels but no values, a document with a hierarchy and no
  // frames.
  document.root->rotationOrder = kOrderXYZ;
  EXPECT_FALSE(WriteBvhFile(document, folder.File("no/such/folder.bvh")));
  // This device opens normally and fails each write for lack of space. The writer therefore has to
  // check the stream after its data has been flushed, not only after opening.
  EXPECT_FALSE(WriteBvhFile(document, "/dev/full"));
  // The same document succeeds with a good path, so the two failures above came from the paths. It
  // also shows that having no frames is not an error.
  ASSERT_TRUE(WriteBvhFile(document, folder.File("still.bvh")));
  EXPECT_NE(readFileText(folder.File("still.bvh")).find("Frames: 0\n"), std::string::npos);
}

// The whole file's numbers have points, whatever the program's locale.
TEST(BvhDocument, ReadAndWrittenAlikeInALocaleWithADecimalComma) {
  TempFolder folder("bvh_document");
  const std::string source = writeDocument(folder, "a.bvh", std::string(kHierarchy) + kMotion);
  const std::string target = folder.File("written.bvh");
  // Declared outside the block, so that the values read under the other locale can be checked
  // after it ends.
  BvhDocument document;
  {
    const bvhtexts::DecimalCommaLocale german;
    // Without the locale in force the rest would pass and prove nothing, so the test stops here.
    ASSERT_TRUE(german.set()) << "localedef could not make de_DE.UTF-8";
    document = ReadBvhFile(source);
    ASSERT_NE(document.root, nullptr);
    ASSERT_TRUE(WriteBvhFile(document, target));
  }
  // A reader that follows the locale would stop at the point and get 0 for the frame time and 10
  // for the offset below.
  EXPECT_FLOAT_EQ(document.frameTime, 0.0104167f);
  EXPECT_EQ(document.root->children[0]->offset[1], 10.5f);
  // A writer that follows the locale would put 10,50000000 here.
  EXPECT_NE(readFileText(target).find("OFFSET 0.00000000 10.50000000 0.0000000000\n"),
            std::string::npos);
}

// Assimp reads what WriteBvhFile wrote as the same motion as the file it came from.
TEST(BvhDocument, AssimpReadsTheWrittenFileAsTheOriginal) {
  TempFolder folder("bvh_document");
  const std::string source = writeDocument(folder, "a.bvh", std::string(kHierarchy) + kMotion);
  const BvhDocument document = ReadBvhFile(source);
  ASSERT_NE(document.root, nullptr);
  const std::string written = folder.File("written.bvh");
  ASSERT_TRUE(WriteBvhFile(document, written));

  // The original claims five frames and holds two; Assimp wants them to agree.
  std::string agreeing = std::string(kHierarchy) + kMotion;
  // Only the copy for Assimp is changed. The document above was read from the file with the false
  // count.
  agreeing.replace(agreeing.find("Frames: 5"), 9, "Frames: 2");
  const testsupport::AssimpMotion original =
      testsupport::readAssimpMotion(writeDocument(folder, "agreeing.bvh", agreeing));
  const testsupport::AssimpMotion read = testsupport::readAssimpMotion(written);
  // A file that Assimp cannot read leaves its reason in error, and comparing it with an empty text
  // prints that reason.
  ASSERT_EQ(original.error, "");
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.joints, std::vector<std::string>({"Hips", "Spine", "LeftUpLeg"}));
  ASSERT_EQ(read.frames, 2u);
  // The rate is the inverse of the frame time: 1 / 0.0104167 is about 95.9997, within the
  // tolerance of 96.
  EXPECT_NEAR(read.ticksPerSecond, 96.0, 0.001);
  for (const std::string& joint : read.joints) {
    for (std::size_t f = 0; f < 2; ++f) {
      SCOPED_TRACE(joint + " frame " + std::to_string(f));
      // Rotations are compared by the angle between them and positions by their distance. Small
      // limits leave room for rounding.
      EXPECT_LT(testsupport::degreesBetween(read.rotations.at(joint).at(f),
                                            original.rotations.at(joint).at(f)),
                1e-4);
      const aiVector3D difference =
          read.positions.at(joint).at(f) - original.positions.at(joint).at(f);
      EXPECT_LT(difference.Length(), 1e-5f);
    }
  }
}

TEST(BvhNode, ChildrenMoveBetweenParentsAndGoWithTheirParent) {
  auto root = std::make_unique<BvhNode>();
  // The constructor adds the new node to its parent's children, and from then on the parent frees
  // it. That is why most nodes here have no delete of their own.
  auto* a = new BvhNode(root.get());
  auto* b = new BvhNode(root.get());
  auto* c = new BvhNode(a);
  EXPECT_EQ(root->children, std::vector<BvhNode*>({a, b}));
  EXPECT_EQ(c->depth(), 2);

  // A node has one parent at a time, so adding it to b also takes it out of a's list. Otherwise
  // both would free it.
  b->addChild(c);
  EXPECT_EQ(c->parent, b);
  EXPECT_TRUE(a->children.empty());
  b->addChild(c);
  EXPECT_EQ(b->children.size(), 1u) << "already its parent";
  // The root is above b, and b is above c. Taking the root as a child of c would close a ring,
  // which walks through the tree and the destructor could not finish.
  c->addChild(root.get());
  EXPECT_EQ(root->parent, nullptr) << "an ancestor is not taken as a child";

  // The parent's list must lose the pointer, or the root would free the node a second time.
  delete a;  // detached from the root on its way out
  EXPECT_EQ(root->children, std::vector<BvhNode*>({b}));
  // Removing only detaches: the node stays alive and now belongs to the caller, who has to delete
  // it.
  root->removeChild(b);
  EXPECT_EQ(b->parent, nullptr);
  EXPECT_TRUE(root->children.empty());
  delete b;  // and c with it
}

TEST(BvhNode, MotionNodesLeaveEndSitesAndTheirSubtreesOut) {
  // A null start gives an empty list, so the root of a failed read can be passed in without a
  // check.
  EXPECT_TRUE(CollectMotionNodes(nullptr).empty());
  auto root = std::make_unique<BvhNode>();
  root->name = "r";
  auto* site = new BvhNode(root.get());
  // The mark alone excludes the node. The child added next is not marked itself and is left out
  // only because it lies below one that is.
  site->isEndSite = true;
  (new BvhNode(site))->name = "under the site";
  auto* a = new BvhNode(root.get());
  a->name = "a";
  (new BvhNode(a))->name = "a1";
  (new BvhNode(root.get()))->name = "b";
  // A node comes before its children, and a1 before b, so a subtree is finished before the next
  // sibling starts.
  EXPECT_EQ(nodeNames(CollectMotionNodes(root.get())),
            std::vector<std::string>({"r", "a", "a1", "b"}));
  // The rule holds for the starting node too.
  EXPECT_TRUE(CollectMotionNodes(site).empty());
}

// The reader walks without recursion, and so do the node list and the destructor: a file may nest
// as deep as it likes.
TEST(BvhDocument, AVeryDeepHierarchyIsReadAndFreed) {
  // With this many levels, one function call per level could exhaust the stack in the reader, the
  // node list or the destructor.
  constexpr int kDepth = 100000;
  const std::string head = "{\nOFFSET 0 1 0\nCHANNELS 3 Xrotation Yrotation Zrotation\n";
  std::string text = "HIERARCHY\nROOT Hips\n" + head;
  for (int i = 0; i < kDepth; ++i) text += "JOINT J\n" + head;
  // One brace more than there are joints, for the root's own block.
  for (int i = 0; i <= kDepth; ++i) text += "}\n";
  // The three numbers cover only the root. The joints below it have no numbers on the line and
  // read as 0.
  text += "MOTION\nFrames: 1\nFrame Time: 1\n1 2 3\n";
  TempFolder folder("bvh_document");
  BvhDocument document = ReadBvhFile(writeDocument(folder, "deep.bvh", text));
  ASSERT_NE(document.root, nullptr);
  const std::vector<BvhNode*> nodes = CollectMotionNodes(document.root.get());
  // All the joints and the root. The text has no end sites that would be left out.
  ASSERT_EQ(nodes.size(), static_cast<std::size_t>(kDepth + 1));
  // The last node is the deepest, and its zeros show that the padding reaches the end of the list.
  EXPECT_EQ(nodes.back()->values, std::vector<float>({0, 0, 0}));
  // Frees the whole chain here, inside the test, so a failure in the destructor points to this
  // step.
  document.clear();
  EXPECT_EQ(document.root, nullptr);
}

}  // namespace
