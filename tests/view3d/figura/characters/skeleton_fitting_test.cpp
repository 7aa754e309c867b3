// Fitting the avatar onto a motion skeleton: which pieces hang where, how limb segments are turned
// and stretched, props, the torso and hand scaling, and the two refusals.
#include <gtest/gtest.h>
#include <osg/Geode>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "characterbvh.h"
#include "faultbook/stageplay_common_error_msg.h"
#include "readora/reader_writer_bvh.h"
#include "skeleton_node_visitors.h"
#include "support/stage.h"

namespace {

using characters::TextJoint;
using Figura::ActorEntry;
using Figura::CommonTypeDef::SIveInfo;

// The avatar as single-precision pi/2 widened turns it: Y up to Z up.
const osg::Matrixd kTurnToZUp =
    osg::Matrixd::rotate(static_cast<double>(static_cast<float>(osg::PI_2)), osg::Vec3d(1, 0, 0));

// A hand-made avatar: bones named by bone, offsets with Y up, pieces under their bones.
class Avatar {
 public:
  Avatar() : m_top(new osg::Group) {}

  // Parents must be added before their children: an unknown parent name makes at() throw. The
  // offset is relative to the parent, and an empty parent name hangs the bone under the unnamed
  // top group.
  Avatar& bone(const std::string& name, const std::string& parent, const osg::Vec3d& offset) {
    osg::ref_ptr<osg::MatrixTransform> node = new osg::MatrixTransform;
    node->setName(name);
    node->setMatrix(osg::Matrixd::translate(offset));
    (parent.empty() ? m_top.get() : m_bones.at(parent))->addChild(node);
    // The map holds plain pointers. The nodes are owned by the tree under m_top, which the builder
    // keeps alive.
    m_bones[name] = node.get();
    return *this;
  }
  // A piece is a transform just like a bone, so only its name tells the two apart. The empty geode
  // gives it a child by which a deep copy can be recognised.
  Avatar& piece(const std::string& boneName, const std::string& pieceName,
                const osg::Matrixd& matrix = osg::Matrixd::identity()) {
    osg::ref_ptr<osg::MatrixTransform> node = new osg::MatrixTransform;
    node->setName(pieceName);
    node->setMatrix(matrix);
    node->addChild(new osg::Geode);
    m_bones.at(boneName)->addChild(node);
    return *this;
  }
  // Analysed as the character manager analyses the model.
  SIveInfo info() const {
    // Two passes over the same tree fill the two tables through the pointers given to the
    // visitors: the first collects the bones with their pieces, the second the vectors between
    // bones.
    SIveInfo info;
    info.node = m_top;
    osg::ref_ptr<osg::NodeVisitor> bones = new Figura::CIveSkeletonNodeVisitor(&info.boneNodes);
    m_top->accept(*bones);
    osg::ref_ptr<osg::NodeVisitor> vectors =
        new Figura::CIveCalBoneLenNodeVisitor(&info.boneVectors);
    m_top->accept(*vectors);
    return info;
  }

 private:
  osg::ref_ptr<osg::Group> m_top;
  std::map<std::string, osg::MatrixTransform*> m_bones;
};

// A motion skeleton read from a hand-written text, and its fitting.
struct Fitted {
  // The skeleton and its animation are held here by reference count, so the bones that a test
  // looks up stay valid as long as this object lives.
  osg::ref_ptr<osg::Node> bvh;
  osg::ref_ptr<Animora::Animation> animation;
  ActorEntry entry;
  bool fitted = false;

  Animora::Bone* bone(const std::string& name) const {
    // The names in the motion tree carry the prefix "7#" because fit() reads each skeleton with
    // the id "7". "Spine" is looked up as "7#Spine".
    return dynamic_cast<Animora::Bone*>(characters::findNamed(bvh.get(), "7#" + name));
  }
};

// Reads the skeleton from text and fits the avatar onto it. The avatar is passed by reference and
// can serve several fittings in a row, as the scaling tests do. Reading is checked with EXPECT
// because a fatal assertion cannot be used in a function that returns a value.
std::unique_ptr<Fitted> fit(const std::vector<TextJoint>& joints, SIveInfo& avatar) {
  auto result = std::make_unique<Fitted>();
  osg::Node* node = nullptr;
  Animora::Animation* animation = nullptr;
  EXPECT_TRUE(Readora::ReaderWriterBVH::readBVHNode(characters::hierarchyText(joints), nullptr,
                                                    node, animation, "7", true));
  // The reader hands back plain pointers. They are taken into counted ones before the fitting,
  // which works on the same node.
  result->bvh = node;
  result->animation = animation;
  result->fitted = Figura::FitCharacterToBvhSkeleton("7", node, result->entry, avatar);
  return result;
}

// The piece roots that the fitting hung under a motion bone.
std::vector<osg::MatrixTransform*> pieceRoots(Animora::Bone* bone) {
  std::vector<osg::MatrixTransform*> roots;
  // A null bone gives an empty list, so a bone that was not found looks the same as one without
  // pieces. Child bones are left out by the second cast, and the order is that of the children.
  for (unsigned i = 0; bone != nullptr && i < bone->getNumChildren(); ++i) {
    osg::Node* child = bone->getChild(i);
    auto* transform = dynamic_cast<osg::MatrixTransform*>(child);
    if (transform != nullptr && dynamic_cast<Animora::Bone*>(child) == nullptr) {
      roots.push_back(transform);
    }
  }
  return roots;
}

// Under a motion bone the chain is piece root, holder, copy. The holder carries the turning,
// stretching and scaling, the copy the piece's own name and matrix. The cast is unchecked, so the
// argument must really be a piece root. For a prop that is child 0 of the outer root, one level
// further down.
osg::MatrixTransform* holderOf(osg::MatrixTransform* pieceRoot) {
  return static_cast<osg::MatrixTransform*>(pieceRoot->getChild(0));
}

osg::MatrixTransform* copyOf(osg::MatrixTransform* holder) {
  return static_cast<osg::MatrixTransform*>(holder->getChild(0));
}

void expectMatrixNear(const osg::Matrixd& actual, const osg::Matrixd& expected, double tolerance,
                      const std::string& what) {
  // Each element is checked on its own, so a failure tells which of the 16 is off. Elements 12 to
  // 14 are the translation.
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(actual.ptr()[i], expected.ptr()[i], tolerance) << what << " element " << i;
  }
}

void expectPointNear(const osg::Vec3d& actual, const osg::Vec3d& expected,
                     const std::string& what) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-5) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-5) << what;
  EXPECT_NEAR(actual.z(), expected.z(), 1e-5) << what;
}

class SkeletonFitting : public ::testing::Test {
 protected:
  characters::Stage stage_;
};

TEST_F(SkeletonFitting, ARootThatIsNoGroupOrHoldsNoSkeletonIsRefusedWithItsReport) {
  const struct {
    const char* name;
    std::function<osg::ref_ptr<osg::Node>()> root;
    const char* report;
  } cases[] = {
      {"plain node", [] { return osg::ref_ptr<osg::Node>(new osg::Node); },
       "\t Line Number: 25\"node invalid !\""},
      {"no node", [] { return osg::ref_ptr<osg::Node>(); }, "\t Line Number: 25\"node invalid !\""},
      {"group without skeleton",
       [] {
         osg::ref_ptr<osg::Group> group = new osg::Group;
         group->addChild(new osg::Group);
         return osg::ref_ptr<osg::Node>(group);
       },
       "\t Line Number: 37\"can not find skeleton node !\""},
  };
  SIveInfo avatar = Avatar().bone("Hips", "", {}).piece("Hips", "Joint:Hips&Spine$").info();
  int earlierHolder = 0;
  for (const auto& c : cases) {
    // A made-up pointer plays the holder of an earlier actor. It is compared but never followed,
    // which works because a refused fitting leaves the table alone.
    auto* marker = reinterpret_cast<osg::MatrixTransform*>(&earlierHolder);
    Figura::ScaledJointTable["Joint:Hips&Spine$"] = marker;
    ActorEntry entry;
    const osg::ref_ptr<osg::Node> root = c.root();
    EXPECT_FALSE(Figura::FitCharacterToBvhSkeleton("7", root.get(), entry, avatar)) << c.name;
    const std::string text = Faultbook::StageplayCommonErrorMsg::instance()->GetLastErrorMsg().text;
    EXPECT_EQ(text.rfind("File Name: ", 0), 0u) << text;
    EXPECT_NE(text.find("characterbvh.cpp"), std::string::npos) << text;
    // The comparison starts at the first tab, since the file name before it may carry a path that
    // depends on the build.
    EXPECT_EQ(text.substr(text.find('\t')), c.report) << c.name;
    EXPECT_TRUE(entry.skeletonBones.empty() && entry.boneVectors.empty() && entry.props.empty());
    EXPECT_EQ(Figura::ScaledJointTable["Joint:Hips&Spine$"], marker) << "the table is untouched";
  }
  // The table is global and outlives the test, so the made-up pointer must not stay in it for the
  // next fitting.
  Figura::ScaledJointTable["Joint:Hips&Spine$"] = nullptr;
}

TEST_F(SkeletonFitting, PiecesHangUnderTheMotionBoneOfTheSameNameAndNowhereElse) {
  SIveInfo avatar = Avatar()
                        .bone("Hips", "", {0, 90, 0})
                        .bone("Spine", "Hips", {0, 10, 0})
                        .piece("Spine", "Joint:Spine$", osg::Matrixd::translate(1, 2, 3))
                        .piece("Spine", "Joint:Spine#Extra$")
                        .piece("Spine", "Joint:NoDollar")
                        .info();
  const auto fitted = fit(characters::smallBody(), avatar);
  ASSERT_TRUE(fitted->fitted);
  EXPECT_EQ(fitted->entry.skeletonBones.count("Spine"), 1u) << "the prefix is dropped";
  EXPECT_EQ(fitted->entry.boneVectors.count("Hips&Spine"), 1u);

  const std::vector<osg::MatrixTransform*> spine = pieceRoots(fitted->bone("Spine"));
  ASSERT_EQ(spine.size(), 2u) << "a piece without \"$\" is skipped";
  EXPECT_EQ(copyOf(holderOf(spine[0]))->getName(), "Joint:Spine$");
  EXPECT_EQ(copyOf(holderOf(spine[1]))->getName(), "Joint:Spine#Extra$");
  // A plain piece keeps its own place under a holder that only turns it to Z up.
  EXPECT_EQ(copyOf(holderOf(spine[0]))->getMatrix(), osg::Matrixd::translate(1, 2, 3));
  expectMatrixNear(holderOf(spine[0])->getMatrix(), kTurnToZUp, 1e-15, "holder");
  EXPECT_EQ(holderOf(spine[0])->getStateSet()->getMode(GL_NORMALIZE), osg::StateAttribute::ON);
  // A deep copy: nothing of the avatar's piece is shared.
  EXPECT_NE(copyOf(holderOf(spine[0]))->getChild(0),
            avatar.boneNodes["Spine"].joints[0]->getChild(0));

  EXPECT_TRUE(pieceRoots(fitted->bone("Hips")).empty()) << "the avatar's hips have no pieces";
  EXPECT_TRUE(pieceRoots(fitted->bone("Neck")).empty()) << "the avatar has no neck";
}

TEST_F(SkeletonFitting, LimbSegmentsSpanTheActorsBone) {
  // The avatar's forearm is 10 long straight up (Y); the actor's is 12 long along x.
  const auto avatarWith = [](const osg::Vec3d& foreArm, const char* tag) {
    // The piece is moved up by 5, half of the forearm's 10, so its own origin lies in the middle
    // of the segment.
    return Avatar()
        .bone("Hips", "", {})
        .bone("LeftArm", "Hips", {20, 40, 0})
        .bone("LeftForeArm", "LeftArm", foreArm)
        .piece("LeftArm", std::string("Joint:LeftArm&LeftForeArm#") + tag + "$",
               osg::Matrixd::translate(0, 5, 0))
        .info();
  };
  const std::vector<TextJoint> joints = {{"Hips", "", {0, 0, 0}},
                                         {"LeftArm", "Hips", {20, 40, 0}},
                                         {"LeftForeArm", "LeftArm", {12, 0, 0}}};
  // Both tags are expected to give the same placement, so one set of numbers serves for the two.
  for (const char* tag : {"Inner", "Outer"}) {
    SIveInfo avatar = avatarWith({0, 10, 0}, tag);
    const auto fitted = fit(joints, avatar);
    const std::vector<osg::MatrixTransform*> roots = pieceRoots(fitted->bone("LeftArm"));
    ASSERT_EQ(roots.size(), 1u);
    osg::MatrixTransform* holder = holderOf(roots[0]);
    // Unlike a plain piece, a segment loses its own translation. Its place comes wholly from the
    // holder.
    EXPECT_TRUE(copyOf(holder)->getMatrix().isIdentity()) << tag;
    // The avatar's segment runs from (0, -5, 0) to (0, 5, 0) about its own origin.
    expectPointNear(osg::Vec3d(0, -5, 0) * holder->getMatrix(), {0, 0, 0}, tag);
    expectPointNear(osg::Vec3d(0, 5, 0) * holder->getMatrix(), {12, 0, 0}, tag);
    expectPointNear(osg::Vec3d(0, 0, 0) * holder->getMatrix(), {6, 0, 0}, tag);
    // Segments are stretched one by one and are not entered in the table of pieces scaled by body
    // proportions.
    EXPECT_EQ(Figura::ScaledJointTable.count(copyOf(holder)->getName()), 0u);

    // An avatar offset component below 0.001 is rounding: it turns the segment not at all.
    SIveInfo tilted = avatarWith({0.0005, 10, 0}, tag);
    const auto tiltedFit = fit(joints, tilted);
    // Taken at face value, the offset of 0.0005 over a length of 10 would tilt the segment by
    // about 0.00005 radians, far more than this tolerance lets through.
    expectMatrixNear(holderOf(pieceRoots(tiltedFit->bone("LeftArm"))[0])->getMatrix(),
                     holder->getMatrix(), 1e-12, std::string("tilted ") + tag);
  }
}

TEST_F(SkeletonFitting, ASegmentWithoutItsBoneInBothSkeletonsIsNeitherTurnedNorStretched) {
  // The piece is named as a segment to LeftForeArm, but this avatar has no such bone, so there is
  // no avatar vector to turn or measure.
  SIveInfo avatar =
      Avatar()
          .bone("Hips", "", {})
          .bone("LeftArm", "Hips", {20, 40, 0})
          .piece("LeftArm", "Joint:LeftArm&LeftForeArm#Inner$", osg::Matrixd::translate(0, 5, 0))
          .info();
  const auto fitted = fit(characters::smallBody(), avatar);
  const std::vector<osg::MatrixTransform*> roots = pieceRoots(fitted->bone("LeftArm"));
  ASSERT_EQ(roots.size(), 1u);
  // The piece still counts as a segment by its name, so its own translation of 5 is dropped even
  // though no stretch replaces it.
  EXPECT_TRUE(copyOf(holderOf(roots[0]))->getMatrix().isIdentity());
  expectMatrixNear(holderOf(roots[0])->getMatrix(), kTurnToZUp, 1e-15, "turned only");
}

TEST_F(SkeletonFitting, PropBonesGetAPropNodeButNotTheirEndSites) {
  SIveInfo avatar = Avatar()
                        .bone("Hips", "", {})
                        .bone("Props0", "Hips", {0, 0, 10})
                        .bone("Props0End", "Props0", {0, 5, 0})
                        .piece("Props0", "Joint:Props0$", osg::Matrixd::translate(0, -7, 0))
                        .piece("Props0End", "Joint:Props0End$")
                        .info();
  const auto fitted =
      fit({{"Hips", "", {0, 0, 0}}, {"Props0", "Hips", {0, 0, 10}}}, avatar);  // end site Props0End
  ASSERT_TRUE(fitted->fitted);

  const std::vector<osg::MatrixTransform*> prop = pieceRoots(fitted->bone("Props0"));
  ASSERT_EQ(prop.size(), 1u);
  // A prop has one level more than other pieces: its root holds the usual piece root as child 0
  // and the prop node as child 1.
  ASSERT_EQ(prop[0]->getNumChildren(), 2u);
  auto* propNode = dynamic_cast<Handlora::PropsGeode*>(prop[0]->getChild(1));
  ASSERT_NE(propNode, nullptr);
  EXPECT_EQ(propNode->getName(), "7") << "named by the actor id";
  auto* propTransform = static_cast<osg::MatrixTransform*>(prop[0]->getChild(0));
  osg::MatrixTransform* copy = copyOf(holderOf(propTransform));
  EXPECT_EQ(copy->getName(), "Joint:Props0$");
  EXPECT_EQ(copy->getNodeMask(), 4u) << "props cast no shadow";
  ASSERT_EQ(fitted->entry.props.count("Props0"), 1u);
  // The actor's entry and the scene share one prop node, so a change made through the entry shows
  // in the scene.
  EXPECT_EQ(fitted->entry.props["Props0"].get(), propNode);

  const std::vector<osg::MatrixTransform*> end = pieceRoots(fitted->bone("Props0End"));
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0]->getNumChildren(), 1u) << "an end site is an ordinary bone";
  EXPECT_EQ(fitted->entry.props.count("Props0End"), 0u);
}

// The torso pieces take the ratio of the hip widths, the hands that of the left ring finger's
// base bone, each fitting its own.
Avatar scaledAvatar() {
  Avatar avatar;
  // The measures that matter are the hip width, from 10 to -10 and so 20, and the length 2 of
  // LeftHandRing1. The actor's values are divided by these.
  avatar.bone("Hips", "", {})
      .bone("LeftUpLeg", "Hips", {10, 0, 0})
      .bone("RightUpLeg", "Hips", {-10, 0, 0})
      .bone("LeftHand", "Hips", {30, 40, 0})
      .bone("LeftInHandRing", "LeftHand", {2, 0, 0})
      .bone("LeftHandRing1", "LeftInHandRing", {2, 0, 0})
      .piece("Hips", "Joint:Hips&Spine$", osg::Matrixd::translate(0, 2, 0))
      .piece("LeftHand", "Joint:LeftHand#3$", osg::Matrixd::translate(-8, 0, 0));
  return avatar;
}

// Only the hip width and the length of LeftHandRing1 vary. LeftInHandRing stays at 2 as in the
// avatar, so a hand ratio other than 1 can only come from the finger bone.
std::vector<TextJoint> scaledActor(double hipWidth, double ring) {
  return {{"Hips", "", {0, 0, 0}},
          {"LeftUpLeg", "Hips", {hipWidth / 2, 0, 0}},
          {"RightUpLeg", "Hips", {-hipWidth / 2, 0, 0}},
          {"LeftHand", "Hips", {30, 40, 0}},
          {"LeftInHandRing", "LeftHand", {2, 0, 0}},
          {"LeftHandRing1", "LeftInHandRing", {ring, 0, 0}}};
}

TEST_F(SkeletonFitting, TorsoAndHandsAreScaledByTheActorsProportions) {
  SIveInfo avatar = scaledAvatar().info();
  // Hips 40 / 20 and ring finger 4 / 2 both give 2.
  const auto first = fit(scaledActor(40, 4), avatar);  // hips 2 times, hand 2 times
  osg::MatrixTransform* torso = holderOf(pieceRoots(first->bone("Hips"))[0]);
  osg::MatrixTransform* hand = holderOf(pieceRoots(first->bone("LeftHand"))[0]);
  // The table maps a piece name to its holder in the current fitting. Names are the same for all
  // actors, so it can hold the pieces of one actor at a time.
  EXPECT_EQ(Figura::ScaledJointTable["Joint:Hips&Spine$"], torso);
  EXPECT_EQ(Figura::ScaledJointTable["Joint:LeftHand#3$"], hand);
  expectMatrixNear(torso->getMatrix(), kTurnToZUp * osg::Matrixd::scale(2, 2, 2), 1e-12, "torso");
  expectMatrixNear(hand->getMatrix(), kTurnToZUp * osg::Matrixd::scale(2, 2, 2), 1e-12, "hand");
  EXPECT_EQ(copyOf(hand)->getMatrix(), osg::Matrixd::translate(-8, 0, 0)) << "a plain hand piece";

  // A second actor is scaled by its own ratios; the first actor's pieces stay as they are.
  const osg::Matrixd firstTorso = torso->getMatrix();
  // Hips 60 / 20 give 3 and ring finger 1 / 2 gives 0.5, so torso and hand are scaled
  // independently, and the hand may shrink while the torso grows.
  const auto second = fit(scaledActor(60, 1), avatar);
  expectMatrixNear(holderOf(pieceRoots(second->bone("Hips"))[0])->getMatrix(),
                   kTurnToZUp * osg::Matrixd::scale(3, 3, 3), 1e-12, "second torso");
  expectMatrixNear(holderOf(pieceRoots(second->bone("LeftHand"))[0])->getMatrix(),
                   kTurnToZUp * osg::Matrixd::scale(0.5, 0.5, 0.5), 1e-12, "second hand");
  EXPECT_EQ(torso->getMatrix(), firstTorso);
}

// A fitting that attaches no torso piece leaves no holder of an earlier actor in the table, so the
// earlier actor is never scaled again.
TEST_F(SkeletonFitting, EveryFittingStartsFromAnEmptyTable) {
  SIveInfo avatar = scaledAvatar().info();
  const auto first = fit(scaledActor(40, 4), avatar);
  osg::MatrixTransform* torso = holderOf(pieceRoots(first->bone("Hips"))[0]);
  const osg::Matrixd firstTorso = torso->getMatrix();

  // This avatar has no pieces at all, so the second fitting puts nothing new in the table, and a
  // holder left from the first would be found there.
  SIveInfo bare = Avatar().bone("Hips", "", {}).bone("LeftUpLeg", "Hips", {10, 0, 0}).info();
  const auto second = fit(scaledActor(60, 4), bare);
  ASSERT_TRUE(second->fitted);
  // A name may remain as a key as long as it leads to null, so the values are checked rather than
  // the size of the table.
  for (const auto& scaled : Figura::ScaledJointTable) {
    EXPECT_EQ(scaled.second, nullptr) << scaled.first;
  }
  EXPECT_EQ(torso->getMatrix(), firstTorso);
}

// A model without the bones that measure a ratio scales by 1.
TEST_F(SkeletonFitting, ARatioThatIsNoFiniteNumberCountsAsOne) {
  // Both upper legs and the ring finger are absent from the avatar, while the actor has them at 40
  // and 4. Only the avatar's side of each ratio cannot be measured, and the holders are left with
  // the turn alone.
  SIveInfo avatar = Avatar()
                        .bone("Hips", "", {})
                        .bone("LeftHand", "Hips", {30, 40, 0})
                        .piece("Hips", "Joint:Hips&Spine$")
                        .piece("LeftHand", "Joint:LeftHand$")
                        .info();
  const auto fitted = fit(scaledActor(40, 4), avatar);
  expectMatrixNear(holderOf(pieceRoots(fitted->bone("Hips"))[0])->getMatrix(), kTurnToZUp, 1e-15,
                   "torso");
  expectMatrixNear(holderOf(pieceRoots(fitted->bone("LeftHand"))[0])->getMatrix(), kTurnToZUp,
                   1e-15, "hand");
}

// The tag must stand, in exact case, between "#" and the first "$". "Joint:A$B#Inner$" gives 0
// because its first "$" comes before the tag, while text after the closing "$" does no harm, as in
// "Joint:A&B#Inner$x".
TEST(SegmentKind, OnlyTheTagsInnerAndOuterMakeASegment) {
  const struct {
    const char* name;
    unsigned kind;
  } cases[] = {{"Joint:A&B#Inner$", 1}, {"Joint:A&B#Outer$", 2}, {"Joint:LeftHand#3$", 0},
               {"Joint:A&B#inner$", 0}, {"Joint:A&B$", 0},       {"Joint:A&B#Inner", 0},
               {"Joint:A$B#Inner$", 0}, {"Joint:A&B#Inner$x", 1}};
  for (const auto& c : cases) {
    // No case expects 99, so a call that left the value unwritten would fail even where 0 is
    // expected.
    unsigned kind = 99;
    Figura::GetSegmentKind(c.name, kind);
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

TEST(SegmentFit, ScalesThenMovesToTheMiddleOfTheBone) {
  osg::Matrixd m;
  // The scale is 12 / 10 = 1.2 and the move is half the bone vector, (0, 0, 6). Scaling comes
  // first, otherwise the move would be stretched too and end at 7.2.
  Figura::FitSegmentToBone(osg::Vec3f(0, 0, 12), 10, 12, m);
  expectMatrixNear(m, osg::Matrixd::scale(1.2, 1.2, 1.2) * osg::Matrixd::translate(0, 0, 6), 1e-6,
                   "fit");
  osg::Matrixd unscaled;
  // An avatar length of 0 gives no usable ratio, so the size stays as it is, but the move to the
  // middle is still made.
  Figura::FitSegmentToBone(osg::Vec3f(0, 0, 12), 0, 12, unscaled);
  expectMatrixNear(unscaled, osg::Matrixd::translate(0, 0, 6), 1e-12, "avatar bone of no length");
}

}  // namespace
