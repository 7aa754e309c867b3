// The model templates compiled into the application: each loads through both spellings of its
// resource path with its bone ids, marker sizes, default colours and picture, and its markers sit
// inside the picture without covering each other.
#include <QImage>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "modelview/bone_node.h"
#include "modelview/model_view.h"
#include "tlbase/process_statics.h"

namespace {

// Both ends are included: range(1, 16) gives 16 ids. A last below first gives an empty list.
std::vector<int> range(int first, int last) {
  std::vector<int> ids;
  for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}
// Works on its own copy of ids and adds the offset to the ids of more alone, so finger 27 with
// offset 200 becomes 227. The result is sorted because the tests compare it with the view's ids in
// ascending order. Duplicates are kept.
std::vector<int> plus(std::vector<int> ids, const std::vector<int>& more, int offset = 0) {
  for (int id : more) ids.push_back(id + offset);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// These lists are built at start-up from top to bottom, and later ones copy earlier ones. Moving a
// list above one it uses would make it copy a vector not yet filled.
const std::vector<int> kRightFingers = {27, 28, 31, 32, 37, 42, 47};
const std::vector<int> kFingers = {27, 28, 31, 32, 37, 42, 47, 58, 59, 62, 63, 68, 73, 78};
const std::vector<int> kLegacy = plus(range(1, 16), {19});
// 17 legacy ids and 14 fingers make 31; the prop's 161 makes 32 in the next list.
const std::vector<int> kFullBody = plus(kLegacy, kFingers);
const std::vector<int> kWithProp = plus(kFullBody, {161});
// The mode-match hint's three figures: a right arm, an upper body and a full body; ids plus 200 on
// the second, plus 400 on the third.
std::vector<int> modeHintIds() {
  // The arm has 3 + 7 = 10 ids, the upper body 2 + 9 + 14 = 25 and the full body 17 + 14 = 31,
  // together 66. The offsets keep the three figures' ids from clashing.
  const std::vector<int> arm = plus({9, 10, 11}, kRightFingers);
  const std::vector<int> upper = plus(plus({201, 219}, range(208, 216)), kFingers, 200);
  const std::vector<int> full = plus(plus(range(401, 416), {419}), kFingers, 400);
  return plus(plus(arm, upper), full);
}
const std::vector<int> kModeHint = modeHintIds();

struct TemplateCase {
  const char* name;
  const char* picture;
  QSize pictureSize;
  std::vector<int> ids;
  std::map<double, int> sizes;  // marker size -> how many markers have it
};

// The counts in sizes must add up to the number of ids, as for the mode-match hint: 35 + 28 + 3 =
// 66.
const TemplateCase kTemplates[] = {
    {"VerticalLegacyMultiModel.xml", "Legacy.png", {950, 1600}, kLegacy, {{41.6, 17}}},
    {"VerticalKinodeFullBody.xml", "mode_full_body.png", {950, 1600}, kFullBody, {{25.9, 31}}},
    {"VerticalKinodeFullBodyWithProp.xml",
     "mode_full_body_with_prop.png",
     {950, 1600},
     kWithProp,
     {{25.9, 30}, {25.8, 1}, {25.7, 1}}},
    {"GPoseResultModelWithProp.xml",
     "GPoseResult_withHint_with_prop.png",
     {2000, 1200},
     kWithProp,
     {{26.11, 30}, {26.1, 2}}},
    {"GPoseResultModelWithProp_zh_cn.xml",
     "GPoseResult_withHint_with_prop_zh_cn.png",
     {2000, 1200},
     kWithProp,
     {{26.11, 30}, {26.1, 2}}},
    {"ModeMatchHintModel.xml",
     "mode_match_hint.png",
     {1000, 600},
     kModeHint,
     {{6.58241, 35}, {8.6, 28}, {8.68878, 3}}},
    {"ModeMatchHintModel_zh_cn.xml",
     "mode_match_hint_zh_cn.png",
     {1000, 600},
     kModeHint,
     {{6.58241, 35}, {8.6, 28}, {8.68878, 3}}},
};

std::vector<int> idsOf(ModelView& view) {
  std::vector<int> ids;
  for (BoneNode* node : view.boneNodes()) ids.push_back(node->id());
  return ids;
}

class CompiledTemplates : public ::testing::Test {
 protected:
  // Runs before each test's body, ahead of the loads from resource paths. It therefore happens
  // several times in one process, and the registration has to bear that.
  void SetUp() override { tlbase::registerCompiledResources(); }
};

TEST_F(CompiledTemplates, EachLoadsItsBonesAndPictureThroughEitherPath) {
  // Checks the computed list itself before it serves as the expectation for two templates.
  ASSERT_EQ(kModeHint.size(), 66u);
  for (const TemplateCase& c : kTemplates) {
    for (const char* prefix : {":/resource/modeltemplate/", "://resource/modeltemplate/"}) {
      SCOPED_TRACE(std::string(prefix) + c.name);
      // A new view for each path, so that the second spelling cannot pass on what the first one
      // loaded.
      ModelView view;
      view.loadModelTemplate(QString(prefix) + c.name);
      EXPECT_EQ(idsOf(view), c.ids);
      EXPECT_EQ(view.nodes().size(), static_cast<int>(c.ids.size()));
      EXPECT_EQ(view.backgroundPath(), QString("://resource/modeltemplate/") + c.picture);
      EXPECT_EQ(QImage(view.backgroundPath()).size(), c.pictureSize);

      std::map<double, int> sizes;
      for (BoneNode* node : view.boneNodes()) {
        const QRectF rect = node->templateRect();
        EXPECT_DOUBLE_EQ(rect.width(), rect.height()) << "id " << node->id();
        bool known = false;
        for (const auto& size : c.sizes) {
          // Widths are counted under the listed size, so the maps can be compared exactly
          // afterwards. The tolerance must stay well below the gap between two sizes of one
          // template: 26.11 and 26.1 are 0.01 apart, a hundred times 1e-4, so a marker matches one
          // at most.
          if (std::abs(rect.width() - size.first) < 1e-4) {
            ++sizes[size.first];
            known = true;
          }
        }
        EXPECT_TRUE(known) << "id " << node->id() << " size " << rect.width();
        EXPECT_EQ(node->property("level0Color"), "70 77 85") << "id " << node->id();
        EXPECT_EQ(node->property("level1Color"), "255 0 0") << "id " << node->id();
        EXPECT_EQ(node->property("level2Color"), "230 230 0") << "id " << node->id();
        EXPECT_EQ(node->property("level3Color"), "0 255 0") << "id " << node->id();
      }
      EXPECT_EQ(sizes, c.sizes);
    }
  }
}

TEST_F(CompiledTemplates, TheLegacyHipsAndHeadSitWhereGiven) {
  ModelView view;
  view.loadModelTemplate("://resource/modeltemplate/VerticalLegacyMultiModel.xml");
  // boneNode gives null for an id that was not loaded, so these stop the test before the pointers
  // are used.
  ASSERT_NE(view.boneNode(1), nullptr);
  ASSERT_NE(view.boneNode(16), nullptr);
  EXPECT_NEAR(view.boneNode(1)->templateRect().x(), 448.438, 1e-3);
  EXPECT_NEAR(view.boneNode(1)->templateRect().y(), 718.75, 1e-3);
  EXPECT_NEAR(view.boneNode(16)->templateRect().x(), 446.875, 1e-3);
  EXPECT_NEAR(view.boneNode(16)->templateRect().y(), 178.125, 1e-3);
}

// What a user sees of a template: every marker on the picture, none hiding another.
TEST_F(CompiledTemplates, MarkersLieOnThePictureAndApartFromEachOther) {
  for (const TemplateCase& c : kTemplates) {
    SCOPED_TRACE(c.name);
    ModelView view;
    view.loadModelTemplate(QString("://resource/modeltemplate/") + c.name);
    const QRectF picture(QPointF(0, 0), QSizeF(c.pictureSize));
    const QList<BoneNode*> nodes = view.boneNodes();
    for (int i = 0; i < nodes.size(); ++i) {
      const QRectF a = nodes[i]->templateRect();
      EXPECT_TRUE(picture.contains(a)) << "id " << nodes[i]->id();
      // Starting at i + 1 checks each pair once and never a marker against itself.
      for (int j = i + 1; j < nodes.size(); ++j) {
        const QRectF b = nodes[j]->templateRect();
        const double apart = QLineF(a.center(), b.center()).length();
        // Markers are treated as circles as wide as their rectangles: two of 41.6 need at least
        // 41.6 between their centres. Touching is allowed, and the corners of the rectangles may
        // overlap.
        EXPECT_GE(apart, (a.width() + b.width()) / 2)
            << "ids " << nodes[i]->id() << " and " << nodes[j]->id();
      }
    }
  }
}

}  // namespace
