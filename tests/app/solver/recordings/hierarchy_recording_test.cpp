// An actor's joint tree, read from the header text that the library gives its 3D player, against
// the library's own hierarchy text read line by line.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CkLib.h"
#include "recordings/recording_rig.h"

namespace {

using appsolvertest::RecordingRig;
using tlcore::solver::Actor;
using BvhJoint = tlcore::solver::ActorSolver::BvhJoint;

// A joint of the library's text as its lines say it.
struct TextJoint {
  std::string name;
  std::vector<float> offset;
  std::vector<int> channels;
  std::vector<float> endSite;
  std::vector<std::unique_ptr<TextJoint>> children;
};

int ChannelCode(const std::string& name) {
  const char* names[] = {"Xposition", "Yposition", "Zposition",
                         "Xrotation", "Yrotation", "Zrotation"};
  for (int code = 0; code < 6; ++code) {
    if (name == names[code]) return code;
  }
  return -1;
}

// Every line of the text is one keyword with its arguments.
std::unique_ptr<TextJoint> ReadLines(const std::string& text) {
  std::unique_ptr<TextJoint> root;
  std::vector<TextJoint*> open;
  bool endSite = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "ROOT" || keyword == "JOINT") {
      auto joint = std::make_unique<TextJoint>();
      words >> joint->name;
      TextJoint* made = joint.get();
      if (open.empty()) {
        root = std::move(joint);
      } else {
        open.back()->children.push_back(std::move(joint));
      }
      open.push_back(made);
    } else if (keyword == "End") {
      endSite = true;
    } else if (keyword == "OFFSET") {
      std::vector<float>& into = endSite ? open.back()->endSite : open.back()->offset;
      for (float value; words >> value;) into.push_back(value);
    } else if (keyword == "CHANNELS") {
      int count = 0;
      words >> count;
      for (std::string name; words >> name;) open.back()->channels.push_back(ChannelCode(name));
      EXPECT_EQ(static_cast<int>(open.back()->channels.size()), count);
    } else if (keyword == "}") {
      if (endSite) {
        endSite = false;
      } else {
        open.pop_back();
      }
    }
  }
  return root;
}

// Both sides read the same decimals, through a double or directly: a few units in the last place.
void ExpectSameValues(const std::vector<float>& parsed, const std::vector<float>& text) {
  ASSERT_EQ(parsed.size(), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) EXPECT_FLOAT_EQ(parsed[i], text[i]) << i;
}

void ExpectSameTree(const BvhJoint& parsed, const TextJoint& text, int* joints) {
  ++*joints;
  SCOPED_TRACE(text.name);
  EXPECT_EQ(parsed.name, text.name);
  ExpectSameValues(parsed.offset, text.offset);
  ExpectSameValues(parsed.endSite, text.endSite);
  const std::vector<std::int32_t> codes = parsed.channels();
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), text.channels);
  ASSERT_EQ(parsed.children.size(), text.children.size());
  for (std::size_t i = 0; i < text.children.size(); ++i) {
    ExpectSameTree(*parsed.children[i], *text.children[i], joints);
  }
}

TEST(HierarchyWithTheLibrary, AnActorsJointTreeMirrorsTheLibrarysHierarchyText) {
  RecordingRig rig(true);
  Actor* actor = rig.AddSuitActor();
  rig.layer.settings.SetBvhDataFormat(true, 2);  // X Y Z rotations, positions on every joint

  std::string headerText;
  rig.layer.actorSolver.GetBvhHeaderText(actor, &headerText);
  const std::string libraryText = CkGetBvhInheritanceTxt(actor->GetAvatarIndex());
  ASSERT_EQ(headerText, libraryText);

  const auto hierarchy = rig.layer.actorSolver.GetBvhHierarchy(actor);
  ASSERT_NE(hierarchy, nullptr);
  EXPECT_EQ(hierarchy->name, "Char00");
  EXPECT_EQ(hierarchy->actorId, actor->GetId());
  const std::unique_ptr<TextJoint> expected = ReadLines(libraryText);
  ASSERT_NE(expected, nullptr);
  int joints = 0;
  ExpectSameTree(*hierarchy->root, *expected, &joints);
  EXPECT_EQ(joints, 59);
  EXPECT_EQ(hierarchy->root->channels(), std::vector<std::int32_t>({0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(hierarchy->root->children.at(0)->children.empty());
}

}  // namespace
