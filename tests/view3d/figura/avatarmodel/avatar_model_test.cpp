// The avatar model that the build writes beside the programs: what the character fitting relies
// on, read back through Meshora and analysed by the avatar visitors.
#include <gtest/gtest.h>
#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "avatar_model.h"
#include "meshora/reader_writer_ive.h"
#include "skeleton_node_visitors.h"
#include "support/temp_folder.h"
#include "view3d/support/bvh_text.h"

namespace {

using Figura::CommonTypeDef::SIveInfo;

osg::ref_ptr<osg::Node> readModel(const std::string& path) {
  osgDB::ReaderWriter::ReadResult result = Meshora::ReaderWriterIVE().readNode(path, nullptr);
  EXPECT_TRUE(result.success()) << path << ": " << result.message();
  return result.getNode();
}

// The model analysed as the character manager does it.
SIveInfo analyse(osg::Node* model) {
  SIveInfo info;
  info.node = model;
  osg::ref_ptr<osg::NodeVisitor> bones = new Figura::CIveSkeletonNodeVisitor(&info.boneNodes);
  model->accept(*bones);
  osg::ref_ptr<osg::NodeVisitor> vectors = new Figura::CIveCalBoneLenNodeVisitor(&info.boneVectors);
  model->accept(*vectors);
  return info;
}

// The base and tag of a piece name "Joint:" base ["#" tag] "$"; false when it has not that form.
bool splitPieceName(const std::string& name, std::string& base, std::string& tag) {
  if (!Figura::IsJointPieceName(name) || name.back() != '$') return false;
  const std::string body =
      name.substr(Figura::JointNamePrefix.size(), name.size() - Figura::JointNamePrefix.size() - 1);
  const std::size_t hash = body.find('#');
  base = body.substr(0, hash);
  tag = hash == std::string::npos ? "" : body.substr(hash + 1);
  return !base.empty() && body.find('$') == std::string::npos;
}

class AvatarModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    model_ = new osg::ref_ptr<osg::Node>(readModel(TK_AVATAR_MODEL));
    info_ = new SIveInfo(analyse(model_->get()));
    joints_ =
        new std::vector<bvhtext::TextJoint>(bvhtext::scanJoints(bvhtext::ckHierarchy(1, true)));
  }
  static void TearDownTestSuite() {
    delete info_;
    delete model_;
    delete joints_;
  }

  static osg::ref_ptr<osg::Node>* model_;
  static SIveInfo* info_;
  static std::vector<bvhtext::TextJoint>* joints_;
};

osg::ref_ptr<osg::Node>* AvatarModel::model_ = nullptr;
SIveInfo* AvatarModel::info_ = nullptr;
std::vector<bvhtext::TextJoint>* AvatarModel::joints_ = nullptr;

TEST_F(AvatarModel, LoadsAsAGroup) {
  ASSERT_TRUE(*model_);
  EXPECT_NE(dynamic_cast<osg::Group*>(model_->get()), nullptr);
}

// Every joint of CkLib's skeleton is a bone nested as in the text, and so are the props.
TEST_F(AvatarModel, HasABoneForEveryJointOfTheSolversSkeletonNestedAsItsTree) {
  int joints = 0;
  for (const bvhtext::TextJoint& joint : *joints_) {
    if (joint.endSite) continue;
    ++joints;
    ASSERT_EQ(info_->boneNodes.count(joint.name), 1u) << joint.name;
    EXPECT_EQ(info_->boneNodes.at(joint.name).bone->getName(), joint.name);
    if (!joint.parent.empty()) {
      EXPECT_EQ(info_->boneVectors.count(joint.parent + "&" + joint.name), 1u)
          << joint.name << " is not under " << joint.parent;
    }
  }
  EXPECT_EQ(joints, 59);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(info_->boneNodes.count("Props" + std::to_string(k)), 1u) << k;
  }
}

// The avatar is not the solver's default body: the fitting has real ratios to apply.
TEST_F(AvatarModel, HasProportionsOfItsOwn) {
  int differing = 0, compared = 0;
  for (const bvhtext::TextJoint& joint : *joints_) {
    if (joint.endSite || joint.parent.empty()) continue;
    const osg::Vec3f own = info_->boneVectors.at(joint.parent + "&" + joint.name).offset;
    ++compared;
    if ((osg::Vec3d(own) - joint.offset).length() > 0.05) ++differing;
  }
  EXPECT_GT(differing, compared * 3 / 4);
}

TEST_F(AvatarModel, CarriesThePiecesAndBoneVectorsTheFittingUses) {
  std::map<std::string, std::string> pieceBone;  // piece name -> bone
  for (const auto& [bone, node] : info_->boneNodes) {
    for (const osg::MatrixTransform* piece : node.joints) pieceBone[piece->getName()] = bone;
  }
  // The pieces the fitting scales, on the bones their names start with, and the head.
  std::vector<std::pair<std::string, std::string>> named = {{"Joint:Spine3&Neck$", "Spine3"},
                                                            {"Joint:Hips&Spine$", "Hips"},
                                                            {"Joint:Spine2$", "Spine2"},
                                                            {"Joint:Spine1$", "Spine1"},
                                                            {"Joint:RightHand$", "RightHand"},
                                                            {"Joint:LeftHand$", "LeftHand"},
                                                            {"Joint:Head$", "Head"}};
  for (int i = 1; i <= 6; ++i) {
    named.push_back({"Joint:LeftHand#" + std::to_string(i) + "$", "LeftHand"});
    named.push_back({"Joint:RightHand#" + std::to_string(i) + "$", "RightHand"});
  }
  for (const auto& [piece, bone] : named) {
    ASSERT_EQ(pieceBone.count(piece), 1u) << piece;
    EXPECT_EQ(pieceBone.at(piece), bone) << piece;
  }
  for (const char* key : {"Hips&LeftUpLeg", "Hips&RightUpLeg", "LeftInHandRing&LeftHandRing1"}) {
    ASSERT_EQ(info_->boneVectors.count(key), 1u) << key;
    EXPECT_GT(info_->boneVectors.at(key).length, 1.0f) << key;
  }
  // Every piece is named by the rule; a limb segment hangs on the parent of the bone vector it
  // names, and every limb has one.
  int segments = 0;
  for (const auto& [piece, bone] : pieceBone) {
    std::string base, tag;
    ASSERT_TRUE(splitPieceName(piece, base, tag)) << piece;
    if (tag == "Inner" || tag == "Outer") {
      ++segments;
      EXPECT_EQ(base.substr(0, base.find('&')), bone) << piece;
      EXPECT_EQ(info_->boneVectors.count(base), 1u) << piece;
    }
  }
  for (const char* limb : {"RightUpLeg&RightLeg", "RightLeg&RightFoot", "LeftArm&LeftForeArm",
                           "LeftForeArm&LeftHand", "RightHandIndex1&RightHandIndex2"}) {
    EXPECT_TRUE(pieceBone.count(std::string("Joint:") + limb + "#Inner$") +
                    pieceBone.count(std::string("Joint:") + limb + "#Outer$") ==
                1)
        << limb;
  }
  EXPECT_GT(segments, 30);
}

// A segment's geometry lies centred on the origin along its bone vector and is as long as it.
TEST_F(AvatarModel, SegmentsSpanTheirBoneVectorCentredOnTheOrigin) {
  for (const auto& [bone, node] : info_->boneNodes) {
    for (const osg::MatrixTransform* piece : node.joints) {
      std::string base, tag;
      if (!splitPieceName(piece->getName(), base, tag) || (tag != "Inner" && tag != "Outer")) {
        continue;
      }
      SCOPED_TRACE(piece->getName());
      const osg::Vec3d offset(info_->boneVectors.at(base).offset);
      const osg::Vec3d axis = offset / offset.length();
      // The piece's own geometry, without its placing matrix.
      osg::ComputeBoundsVisitor bounds;
      const_cast<osg::Node*>(piece->getChild(0))->accept(bounds);
      const osg::BoundingBox& box = bounds.getBoundingBox();
      EXPECT_LT(box.center().length(), 0.02 * offset.length());
      // The extent along the axis: the box's corners projected, the box being aligned with the
      // axes and the segments with one axis or near it.
      double low = 1e9, high = -1e9;
      for (unsigned c = 0; c < 8; ++c) {
        const double along = osg::Vec3d(box.corner(c)) * axis;
        low = std::min(low, along);
        high = std::max(high, along);
      }
      EXPECT_NEAR(high - low, offset.length(), 0.25 * offset.length());
      EXPECT_NEAR(osg::Vec3d(piece->getMatrix().getTrans()).length(), offset.length() / 2, 1e-4);
    }
  }
}

// Each piece holds one geometry with a normal per vertex and the model's one colour.
TEST_F(AvatarModel, PiecesAreGeometriesWithNormalsInOneColour) {
  const osg::Vec4f color = avatarmodel::avatarColor();
  // Ground greys, the background, the origin marker and the contact markers' colours.
  const osg::Vec4f taken[] = {{0.5f, 0.5f, 0.5f, 1}, {0.4f, 0.4f, 0.4f, 1}, {0.1f, 0.1f, 0.1f, 1},
                              {1, 0, 0, 1},          {0, 0, 1, 1},          {0.7f, 0, 0, 0.8f}};
  for (const osg::Vec4f& other : taken) EXPECT_GT((color - other).length(), 0.2f);
  int pieces = 0;
  for (const auto& [bone, node] : info_->boneNodes) {
    for (const osg::MatrixTransform* piece : node.joints) {
      SCOPED_TRACE(piece->getName());
      ++pieces;
      ASSERT_EQ(piece->getNumChildren(), 1u);
      const osg::Geode* geode = piece->getChild(0)->asGeode();
      ASSERT_NE(geode, nullptr);
      ASSERT_EQ(geode->getNumDrawables(), 1u);
      const osg::Geometry* geometry = geode->getDrawable(0)->asGeometry();
      ASSERT_NE(geometry, nullptr);
      EXPECT_STREQ(geometry->className(), "Geometry");
      ASSERT_NE(geometry->getVertexArray(), nullptr);
      ASSERT_NE(geometry->getNormalArray(), nullptr);
      EXPECT_GT(geometry->getVertexArray()->getNumElements(), 8u);
      EXPECT_EQ(geometry->getNormalArray()->getNumElements(),
                geometry->getVertexArray()->getNumElements());
      EXPECT_EQ(geometry->getNormalArray()->getBinding(), osg::Array::BIND_PER_VERTEX);
      const auto* colors = dynamic_cast<const osg::Vec4Array*>(geometry->getColorArray());
      ASSERT_NE(colors, nullptr);
      ASSERT_EQ(colors->size(), 1u);
      EXPECT_EQ(colors->getBinding(), osg::Array::BIND_OVERALL);
      EXPECT_EQ((*colors)[0], color);
      EXPECT_GT(geometry->getNumPrimitiveSets(), 0u);
    }
  }
  EXPECT_GT(pieces, 60);
}

// The file is the model the generator builds, and writing it again through Meshora and reading it
// back changes nothing.
TEST_F(AvatarModel, SurvivesTheIveRoundTrip) {
  const auto describe = [](osg::Node* root) {
    struct Describer : osg::NodeVisitor {
      Describer() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
      void apply(osg::Node& node) override {
        std::string line = std::string(node.className()) + " " + node.getName();
        if (auto* transform = dynamic_cast<osg::MatrixTransform*>(&node)) {
          const osg::Matrixd& m = transform->getMatrix();
          for (int i = 0; i < 16; ++i) line += " " + std::to_string(m.ptr()[i]);
        }
        if (osg::Geode* geode = node.asGeode()) {
          for (unsigned i = 0; i < geode->getNumDrawables(); ++i) {
            const osg::Geometry* geometry = geode->getDrawable(i)->asGeometry();
            if (geometry == nullptr) continue;
            line += " vertices " + std::to_string(geometry->getVertexArray()->getNumElements());
            const osg::BoundingBox box = geometry->getBoundingBox();
            for (int c = 0; c < 3; ++c) {
              line += " " + std::to_string(box._min[c]) + ":" + std::to_string(box._max[c]);
            }
          }
        }
        lines.push_back(line);
        traverse(node);
      }
      std::vector<std::string> lines;
    } describer;
    root->accept(describer);
    return describer.lines;
  };
  const osg::ref_ptr<osg::Group> built = avatarmodel::buildAvatarModel();
  const std::vector<std::string> expected = describe(built.get());
  EXPECT_EQ(describe(model_->get()), expected);

  testsupport::TempFolder folder("avatar_round_trip");
  const std::string copy = folder / "copy.ive";
  ASSERT_TRUE(Meshora::ReaderWriterIVE().writeNode(*model_->get(), copy, nullptr).success());
  const osg::ref_ptr<osg::Node> again = readModel(copy);
  ASSERT_TRUE(again);
  EXPECT_EQ(describe(again.get()), expected);
}

}  // namespace
