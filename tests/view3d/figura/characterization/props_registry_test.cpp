// The props property registry: listeners, the fan-out and the conversion to metres; and a prop
// whose dragger the test moves, heard by a listener through the registry.
#include <gtest/gtest.h>
#include <osgManipulator/Command>
#include <osgManipulator/Dragger>

#include <functional>
#include <string>
#include <vector>

#include "bvh_props_property_manager.h"
#include "handlora/props_geode.h"

namespace {

using Figura::BVHPropsProertyManager;

// A listener that keeps what it hears and accepts the props named in its list.
class Listener : public IPropsPropertyModifyNotify {
 public:
  explicit Listener(std::vector<std::string> accepted) : m_accepted(std::move(accepted)) {}
  ~Listener() override = default;

  // Copies both vectors out at once, so the tests can read them after the call has returned.
  // onReport runs after the copies, so a listener that removes itself in there has already
  // recorded the report that triggered it.
  bool OnPropsVectorsChanged(osg::Vec3f* position, osg::Vec3f* contactPoint) override {
    positions.push_back(*position);
    contactPoints.push_back(*contactPoint);
    // Most tests leave onReport unset, and calling an empty std::function throws.
    if (onReport) onReport();
    return true;
  }
  bool OnPropsValuesChanged(double first, double second) override {
    values.push_back({first, second});
    return true;
  }
  bool OnPropsFlagChanged(std::uint8_t flag) override {
    flags.push_back(flag);
    return true;
  }
  // Names must match exactly, so a listener made with an empty list accepts no prop.
  bool AcceptsProps(const std::string& name) override {
    for (const std::string& accepted : m_accepted) {
      if (accepted == name) return true;
    }
    return false;
  }

  // The two vectors grow together, one element each per report, so the same index in both belongs
  // to the same report.
  std::vector<osg::Vec3f> positions, contactPoints;
  std::vector<std::pair<double, double>> values;
  std::vector<std::uint8_t> flags;
  std::function<void()> onReport;

 private:
  std::vector<std::string> m_accepted;
};

class PropsRegistry : public ::testing::Test {
 protected:
  // The instance outlives a single test, while the listeners registered with it live on the test's
  // stack. Without this release the next test would start with a registry that still points to
  // dead listeners.
  void TearDown() override { BVHPropsProertyManager::releaseIns(); }
  // Asks for the instance on each call instead of keeping a reference, because a test may release
  // the registry halfway and then needs the new one.
  BVHPropsProertyManager& registry() { return *BVHPropsProertyManager::instance(); }
};

TEST_F(PropsRegistry, KeepsEachListenerOnce) {
  Listener listener({"1"});
  osg::Vec3f position(100, 0, 0), contact;
  EXPECT_TRUE(registry().addListener(&listener));
  // Adding a listener twice is not an error: the answer is true again, but one report must still
  // arrive once, as the size below shows.
  EXPECT_TRUE(registry().addListener(&listener));
  registry().OnPropsVectorsChanged("1", &position, &contact);
  EXPECT_EQ(listener.positions.size(), 1u);
  EXPECT_TRUE(registry().removeListener(&listener));
  // False because the first removal left nothing behind, so the double add cannot have made two
  // entries.
  EXPECT_FALSE(registry().removeListener(&listener));
  registry().OnPropsVectorsChanged("1", &position, &contact);
  EXPECT_EQ(listener.positions.size(), 1u);
}

TEST_F(PropsRegistry, ReportsReachTheListenersThatAcceptTheProp) {
  Listener first({"1", "2"}), second({"2"});
  registry().addListener(&first);
  registry().addListener(&second);
  osg::Vec3f position(150, -0.00005f, 20), contact(3, -4, 5);
  // The counts are running totals after each report, not per-case numbers. Prop "1" gives 1 and 0,
  // prop "2" reaches both and gives 2 and 1, and prop "3" is accepted by nobody, so the totals
  // stay while the registry still answers true.
  const struct {
    const char* prop;
    std::size_t first, second;
  } cases[] = {{"1", 1, 0}, {"2", 2, 1}, {"3", 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prop);
    EXPECT_TRUE(registry().OnPropsVectorsChanged(c.prop, &position, &contact));
    EXPECT_EQ(first.positions.size(), c.first);
    EXPECT_EQ(second.positions.size(), c.second);
  }
  // Centimetres to metres, what is within 1e-6 of zero read as zero; the contact point as given.
  EXPECT_EQ(first.positions.front(), osg::Vec3f(1.5f, 0, 0.2f));
  // The contact point is not scaled: 3 arrives as 3, not as 0.03.
  EXPECT_EQ(first.contactPoints.front(), osg::Vec3f(3, -4, 5));
  // The reporter's own vectors are left as they were.
  EXPECT_EQ(position, osg::Vec3f(150, -0.00005f, 20));

  EXPECT_TRUE(registry().OnPropsValuesChanged("2", 1.25, -7.5));
  EXPECT_TRUE(registry().OnPropsFlagChanged("2", 0xA5));
  // Nobody accepts "9", so the call succeeds without a delivery; the flag lists below hold 0xA5
  // alone.
  EXPECT_TRUE(registry().OnPropsFlagChanged("9", 1));
  ASSERT_EQ(second.values.size(), 1u);
  EXPECT_EQ(second.values[0], std::make_pair(1.25, -7.5));
  EXPECT_EQ(second.flags, std::vector<std::uint8_t>({0xA5}));
  EXPECT_EQ(first.flags, std::vector<std::uint8_t>({0xA5}));
}

TEST_F(PropsRegistry, ConvertsEachComponentToMetres) {
  Listener listener({"p"});
  registry().addListener(&listener);
  const struct {
    osg::Vec3f centimetres, metres;
  } cases[] = {
      {{150, -0.00005f, 20}, {1.5f, 0, 0.2f}},
      {{-0.0001f, 0.0001f, 0}, {0, 0, 0}},  // 1e-6 m exactly counts as zero
      {{-0.0002f, 0.0002f, -250}, {-0.000002f, 0.000002f, -2.5f}},
  };
  // The scale is 0.01, so -0.00005 cm becomes -5e-7 m and reads as zero, while 0.0002 cm becomes
  // 2e-6 m, lies beyond the limit and is kept.
  for (const auto& c : cases) {
    osg::Vec3f position = c.centimetres, contact;
    registry().OnPropsVectorsChanged("p", &position, &contact);
    // One listener hears all the cases, so the last element is the report of this case.
    const osg::Vec3f heard = listener.positions.back();
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(heard[i], c.metres[i]) << i;
  }
}

// A listener may leave, or send another away, while a report is under way.
TEST_F(PropsRegistry, ListenersMayLeaveDuringAReport) {
  Listener leaving({"p"}), removed({"p"}), staying({"p"});
  // Runs inside the registry's own fan-out, so both removals change the set of listeners while it
  // is being worked through.
  leaving.onReport = [&] {
    registry().removeListener(&leaving);
    registry().removeListener(&removed);
  };
  // The order matters: leaving has to be told before removed, so that removed is sent away while
  // its turn is still to come.
  for (Listener* listener : {&leaving, &removed, &staying}) registry().addListener(listener);
  osg::Vec3f position, contact;
  registry().OnPropsVectorsChanged("p", &position, &contact);
  registry().OnPropsVectorsChanged("p", &position, &contact);
  // leaving hears the first report only, removed hears neither, and staying hears both, so a
  // removal must not make the fan-out skip a listener that remains.
  EXPECT_EQ(leaving.positions.size(), 1u);
  EXPECT_EQ(removed.positions.size(), 0u);
  EXPECT_EQ(staying.positions.size(), 2u);
}

TEST_F(PropsRegistry, LinksForwardAndARegistryReleasedStartsAfresh) {
  Listener listener({"p"});
  registry().addListener(&listener);
  // The link is owned by the registry: the test never deletes it and must not use it once the
  // registry is released.
  Handlora::IPropsGeodePropertyNotify* link = registry().createLink();
  osg::Vec3f position(200, 0, 0), contact;
  EXPECT_TRUE(link->OnPropsVectorsChanged("p", &position, &contact));
  EXPECT_TRUE(link->OnPropsFlagChanged("p", 3));
  ASSERT_EQ(listener.positions.size(), 1u);
  // 200 cm arrives as 2 m, so a report through a link gets the same conversion as a direct one.
  EXPECT_EQ(listener.positions[0], osg::Vec3f(2, 0, 0));
  EXPECT_EQ(listener.flags.size(), 1u);

  BVHPropsProertyManager::releaseIns();  // its links go with it (the leak check watches)
  registry().OnPropsVectorsChanged("p", &position, &contact);
  EXPECT_EQ(listener.positions.size(), 1u);  // no listener in the new registry

  // A link without a registry has nobody to forward to, yet it answers true and must not
  // dereference the null pointer.
  BVHPropsProertyManager::ProertyChangeLink unbound(nullptr);
  EXPECT_TRUE(unbound.OnPropsVectorsChanged("p", &position, &contact));
}

// The scene around a prop as the character fitting builds it: a bone, under it the piece root
// with the prop's transform and the prop node.
struct PropScene {
  explicit PropScene(Handlora::IPropsGeodePropertyNotify* link) {
    bone = new osg::MatrixTransform(osg::Matrixd::translate(12, -3, 40));
    // This local pointer may go at the end of the constructor, because the bone then holds its own
    // reference to the node.
    osg::ref_ptr<osg::MatrixTransform> pieceRoot = new osg::MatrixTransform;
    propTransform = new osg::MatrixTransform;
    // The starting position equals the bone's translation. The piece root and the prop's transform
    // are identity, so the prop begins exactly at the bone.
    prop = new Handlora::PropsGeode("4", propTransform.get(), osg::Vec3f(12, -3, 40), link);
    bone->addChild(pieceRoot);
    pieceRoot->addChild(propTransform);
    pieceRoot->addChild(prop);
  }

  osg::ref_ptr<osg::MatrixTransform> bone;
  osg::ref_ptr<osg::MatrixTransform> propTransform;
  osg::ref_ptr<Handlora::PropsGeode> prop;
};

// Moves a dragger by a translation, as a drag along a line does.
void drag(osgManipulator::Dragger* dragger, const osg::Vec3d& translation) {
  for (const auto stage :
       {osgManipulator::MotionCommand::START, osgManipulator::MotionCommand::MOVE,
        osgManipulator::MotionCommand::FINISH}) {
    osg::ref_ptr<osgManipulator::TranslateInLineCommand> command =
        new osgManipulator::TranslateInLineCommand(osg::Vec3d(), translation);
    command->setStage(stage);
    // MOVE and FINISH both carry the whole offset since START, not a further step. A drag by (10,
    // 0, -5) therefore ends at (10, 0, -5) and not at twice that.
    command->setTranslation(stage == osgManipulator::MotionCommand::START ? osg::Vec3d()
                                                                          : translation);
    dragger->dispatch(*command);
  }
}

TEST_F(PropsRegistry, ADraggedPropReachesTheListenerInMetres) {
  Listener listener({"4"});
  registry().addListener(&listener);
  // The scene is a local, so it is destroyed before TearDown releases the registry and with it the
  // link given to the prop.
  PropScene scene(registry().createLink());
  EXPECT_FALSE(scene.prop->ShowPropsDragger(true));  // no dragger yet
  ASSERT_TRUE(scene.prop->SetDefaultDragger());
  EXPECT_TRUE(scene.prop->ShowPropsDragger(true));
  EXPECT_EQ(scene.prop->getNodeMask(), 4u);

  drag(scene.prop->getPropsDragger(), osg::Vec3d(10, 0, -5));
  EXPECT_EQ(scene.propTransform->getMatrix().getTrans(), osg::Vec3d(10, 0, -5));
  // Start plus drag: (12 + 10, -3 + 0, 40 - 5) gives (22, -3, 35), still in centimetres.
  EXPECT_EQ(scene.prop->GetPropsPosition(), osg::Vec3f(22, -3, 35));
  ASSERT_FALSE(listener.positions.empty());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(listener.positions.back()[i], osg::Vec3f(0.22f, -0.03f, 0.35f)[i]) << i;
  }
  EXPECT_EQ(listener.contactPoints.back(), osg::Vec3f());  // the contact point went along

  // Moving the contact point reports its offset unscaled, 2 and not 0.02, and leaves the prop's
  // own transform alone.
  drag(scene.prop->getContactPointDragger(), osg::Vec3d(0, 2, 0));
  EXPECT_EQ(listener.contactPoints.back(), osg::Vec3f(0, 2, 0));
  EXPECT_EQ(scene.propTransform->getMatrix().getTrans(), osg::Vec3d(10, 0, -5));
}

TEST_F(PropsRegistry, APropFollowsItsBoneAndItsGeometryMatrix) {
  PropScene scene(registry().createLink());
  ASSERT_TRUE(scene.prop->SetDefaultDragger());
  // Until the bone is known the prop stands at its position.
  EXPECT_EQ(scene.prop->GetPropsPosition(), osg::Vec3f(12, -3, 40));
  ASSERT_TRUE(scene.prop->SetInitalBoneAndMatrix(scene.bone.get(), scene.bone->getMatrix(),
                                                 osg::Matrixd::translate(1, 1, 1)));
  EXPECT_EQ(scene.propTransform->getMatrix().getTrans(), osg::Vec3d(1, 1, 1));
  // OSG multiplies row vectors, so the left matrix acts first: (1, 1, 1) turns to (-1, 1, 1) and
  // is then raised by 50 to (-1, 1, 51).
  scene.bone->setMatrix(osg::Matrixd::rotate(osg::PI_2, osg::Vec3d(0, 0, 1)) *
                        osg::Matrixd::translate(0, 0, 50));
  const osg::Vec3f turned = scene.prop->GetPropsPosition();  // (1, 1, 1) turned about z, raised
  EXPECT_NEAR((turned - osg::Vec3f(-1, 1, 51)).length(), 0.0f, 1e-5f);

  // Row by row, with the translation (4, 5, 6) in elements 12 to 14, which is OSG's own layout.
  const double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
  EXPECT_TRUE(scene.prop->SetPropsGemoetryMat(matrix));
  EXPECT_EQ(scene.propTransform->getMatrix().getTrans(), osg::Vec3d(4, 5, 6));
  EXPECT_EQ(scene.prop->getPropsDragger()->getMatrix().getTrans(), osg::Vec3d(4, 5, 6));
  // A null matrix or a null bone is refused with false.
  EXPECT_FALSE(scene.prop->SetPropsGemoetryMat(nullptr));
  EXPECT_FALSE(scene.prop->SetInitalBoneAndMatrix(nullptr, osg::Matrixd(), osg::Matrixd()));
}

}  // namespace
