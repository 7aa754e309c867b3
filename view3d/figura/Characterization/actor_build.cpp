/*
 * Builds an actor's node tree apart from the scene, then exchanges it for the one on show.
 * BuildCharacter takes the old entry out of the actor map, hangs the skeleton, marker and contact
 * switches under a new root, and leaves its results in the job. SwapInCharacter works from that
 * same job, so it has to run after the build. The job observes its nodes and animations without
 * owning them, which is why they are locked before use. The actor map is changed here without a
 * lock, so the caller must keep other users away from it.
 */
#include "actor_build.h"

#include <osg/Billboard>
#include <osg/CullFace>
#include <osg/LightModel>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osg/Switch>
#include <osgText/Style>
#include <osgText/Text3D>

#include "animora/basic_animation_manager.h"
#include "animora/update_bone.h"
#include "characterbvh.h"
#include "framewell/scene_cfg_share.h"
#include "readora/reader_writer_bvh.h"
#include "shared_state_access.h"
#include "skeleton_node_visitors.h"
#include "statura/viewra_state_manager.h"

namespace Figura {
namespace {

// Node masks the shadows rely on: the skeleton casts shadows, the decorations do not.
constexpr osg::Node::NodeMask kSkeletonMask = 1;
// The two masks share no bit (1 & 4 is 0), so a traversal mask of 1 reaches the skeleton and
// passes the decorations by.
constexpr osg::Node::NodeMask kDecorationMask = 4;

constexpr float kGravityMarkerRadius = 10.0f;
constexpr float kGravityDiscHeight = 0.5f;
constexpr float kLabelCharacterSize = 12.0f;

// A translucent red for the centre-of-mass sphere and disc.
void applyMarkerMaterial(osg::Node& node) {
  osg::StateSet* state = node.getOrCreateStateSet();
  auto* material = dynamic_cast<osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL));
  if (material == nullptr) material = new osg::Material;
  state->setMode(GL_BLEND, osg::StateAttribute::ON);
  // This sets the alpha of the material's colours to 1 - 0.8 = 0.2. The red set below carries its
  // own alpha, so diffuse and ambient end at 0.8; setting the colours first would leave them at
  // 0.2 and the markers much fainter.
  material->setTransparency(osg::Material::FRONT_AND_BACK, 0.8f);
  state->setAttributeAndModes(material, osg::StateAttribute::ON);
  state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  const osg::Vec4f red(0.7f, 0.0f, 0.0f, 0.8f);
  material->setDiffuse(osg::Material::FRONT_AND_BACK, red);
  material->setAmbient(osg::Material::FRONT_AND_BACK, red);
}

osg::ref_ptr<osg::MatrixTransform> makeShapeTransform(osg::Shape* shape) {
  osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
  transform->addChild(new osg::ShapeDrawable(shape));
  return transform;
}

struct Label {
  osg::ref_ptr<osg::Switch> labelSwitch;
  osg::ref_ptr<osgText::Text3D> text;
};

// The name label, hung above the head (or under the actor's root when the skeleton has no head)
// and kept there by its update callback; hidden until two actors are in the scene.
Label makeLabel(osgText::Font* font, const std::string& name, osg::Group& bvhGroup,
                osg::Switch& skeletonSwitch) {
  osg::ref_ptr<osgText::Style> style = new osgText::Style;
  style->setThicknessRatio(0.0f);
  Label label;
  label.text = new osgText::Text3D;
  label.text->setFont(font);
  label.text->setStyle(style);
  label.text->setCharacterSize(kLabelCharacterSize, 1.0f);
  label.text->setDrawMode(osgText::Text3D::TEXT);
  label.text->setAxisAlignment(osgText::TextBase::XZ_PLANE);
  label.text->setAlignment(osgText::TextBase::CENTER_CENTER);
  label.text->setText(name);
  label.text->setColor(osg::Vec4(1, 1, 1, 1));
  // The billboard below already turns the label to the eye; OpenSceneGraph's own turning of a 3D
  // text to the screen would also shrink it to one unit high, too small to read.
  label.text->setAutoRotateToScreen(false);

  label.labelSwitch = new osg::Switch;
  osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
  osg::ref_ptr<osg::Billboard> billboard = new osg::Billboard;
  billboard->setMode(osg::Billboard::POINT_ROT_EYE);
  billboard->addDrawable(label.text);
  transform->addChild(billboard);
  label.labelSwitch->addChild(transform);

  osg::Node* anchor = FindNodeByNamePart(&bvhGroup, "Head");
  if (anchor == nullptr) anchor = &skeletonSwitch;
  // The label becomes a sibling of the head, not its child: ActorNameUpdateCallback measures the
  // head in its parent's frame and writes the label's matrix for that same frame. As a child, a
  // visible label would also enlarge the box it is placed by.
  if (anchor->getNumParents() > 0) anchor->getParent(0)->addChild(label.labelSwitch);
  anchor->addUpdateCallback(new ActorNameUpdateCallback(anchor, transform.get(), label.text.get()));
  label.labelSwitch->setAllChildrenOff();
  label.labelSwitch->setNodeMask(kDecorationMask);
  return label;
}

// The rebuilt character starts where the one it replaces stands (its hips), until its own frames
// arrive.
void handOverPose(osg::Group& newRoot, osg::Group& previousRoot) {
  osg::Node* newHips = FindHipsBone(&newRoot);
  osg::Node* oldHips = FindHipsBone(&previousRoot);
  if (newHips == nullptr || oldHips == nullptr) return;
  // The pose is looked for in the first update callback of each hips bone. When either bone or
  // callback is missing, the new character keeps the pose it was read with.
  auto* newPose = dynamic_cast<Animora::UpdateBone*>(newHips->getUpdateCallback());
  auto* oldPose = dynamic_cast<Animora::UpdateBone*>(oldHips->getUpdateCallback());
  if (newPose != nullptr && oldPose != nullptr) newPose->ApplyOtherMatrix(*oldPose);
}

}  // namespace

bool BuildCharacter(CharacterBuildJob& job) {
  CharacterizationManager::ActorMap& actors = *job.actors;
  const auto previous = actors.find(job.actorId);
  if (previous != actors.end()) {
    // The old character is noted before its entry is erased and before the first return, so even
    // after a failed build the job tells SwapInCharacter what to take out of the scene.
    job.previousRoot = previous->second.root;
    job.previousAnimation = previous->second.animation;
    actors.erase(previous);
  }
  if (job.models->empty()) return false;

  osg::Node* readNode = nullptr;
  Animora::Animation* readAnimation = nullptr;
  const bool read = Readora::ReaderWriterBVH::readBVHNode(job.bvhText, nullptr, readNode,
                                                          readAnimation, job.actorId, true);
  // Reference-counted pointers take the raw results before anything is checked, so each early
  // return below releases whatever the reader handed back.
  const osg::ref_ptr<osg::Node> bvhNode = readNode;
  const osg::ref_ptr<Animora::Animation> animation = readAnimation;
  osg::Group* bvhGroup = bvhNode ? bvhNode->asGroup() : nullptr;
  if (!read || bvhGroup == nullptr || !animation) return false;

  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::Switch> skeletonSwitch = new osg::Switch;
  root->addChild(skeletonSwitch);
  skeletonSwitch->addChild(bvhGroup);
  skeletonSwitch->setAllChildrenOff();

  osg::ref_ptr<osg::Switch> gravitySwitch = new osg::Switch;
  osg::ref_ptr<osg::Switch> contactSwitch = new osg::Switch;
  osg::ref_ptr<osg::MatrixTransform> sphere =
      makeShapeTransform(new osg::Sphere(osg::Vec3(), kGravityMarkerRadius));
  osg::ref_ptr<osg::MatrixTransform> disc =
      makeShapeTransform(new osg::Cylinder(osg::Vec3(), kGravityMarkerRadius, kGravityDiscHeight));
  // The order is fixed: GravityUpdateCallback takes child 0 for the sphere and child 1 for the
  // disc.
  gravitySwitch->addChild(sphere);
  gravitySwitch->addChild(disc);
  applyMarkerMaterial(*sphere);
  applyMarkerMaterial(*disc);
  gravitySwitch->setAllChildrenOff();
  // This switch has no children yet. The call makes off the default for the markers that
  // StickContactUpdateCallback adds later, so they stay hidden until they have been placed.
  contactSwitch->setAllChildrenOff();
  root->addChild(gravitySwitch);
  root->addChild(contactSwitch);

  // Both run in every update: the contact callback is the switch's own, the centre of mass's is
  // nested behind it.
  osg::ref_ptr<StickContactUpdateCallback> contactCallback =
      new StickContactUpdateCallback(contactSwitch.get(), job.actorId);
  // Callbacks on the switch itself still run while its children are off, which lets them turn the
  // markers back on.
  gravitySwitch->addUpdateCallback(contactCallback);
  gravitySwitch->addUpdateCallback(new GravityUpdateCallback(gravitySwitch.get(), job.actorId));

  Label label;
  if (!job.fonts->empty()) {
    // The skeleton must already hang under the root here, because makeLabel attaches the label to
    // the anchor's first parent.
    label = makeLabel(job.fonts->begin()->second.get(), job.actorName, *bvhGroup, *skeletonSwitch);
  }

  ActorEntry& entry = actors[job.actorId] = ActorEntry();
  entry.root = root;
  entry.animation = animation;
  entry.actorId = job.actorId;
  entry.labelSwitch = label.labelSwitch;
  entry.labelText = label.text;
  entry.contactCallback = contactCallback;

  animation->setId(job.actorId);
  animation->setAttachNodePtr(skeletonSwitch.get());

  // A failed fit returns before job.newRoot is set, so with a fresh job SwapInCharacter has
  // nothing to add.
  if (!FitCharacterToBvhSkeleton(job.actorId, bvhGroup, entry, job.models->begin()->second)) {
    return false;
  }

  osg::ref_ptr<osg::Group> previousRoot;
  if (job.previousRoot.lock(previousRoot)) handOverPose(*root, *previousRoot);

  bvhGroup->setNodeMask(kSkeletonMask);
  gravitySwitch->setNodeMask(kDecorationMask);
  contactSwitch->setNodeMask(kDecorationMask);
  // Lit from both sides and never culled by face below the skeleton, whatever the pieces say.
  osg::StateSet* skeletonState = bvhGroup->getOrCreateStateSet();
  osg::ref_ptr<osg::LightModel> lightModel = new osg::LightModel;
  lightModel->setTwoSided(true);
  skeletonState->setAttribute(lightModel, osg::StateAttribute::ON);
  // OVERRIDE is given without ON, so the culling mode is off, and this off also wins over state
  // below that turns it on, unless that state is PROTECTED.
  skeletonState->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK),
                                      osg::StateAttribute::OVERRIDE);

  // The camera follows the actor by its hips when the trace names it.
  if (auto* hips = dynamic_cast<Animora::Bone*>(FindHipsBone(bvhGroup))) {
    // The callback sits on the root, above the hips, so its traversal updates the bones before it
    // reads their position.
    root->addUpdateCallback(new ActorTraceUpdateCallback(hips, job.actorId));
  }

  job.newRoot = root;
  job.newAnimation = animation;

  for (const auto& [jointName, color] :
       ViewraState::ViewraStateManager::instance()->getBVHContactColor()) {
    animation->ChangeJointContactColor(jointName,
                                       osg::Vec4f(color.red, color.green, color.blue, 1.0f));
  }
  return true;
}

bool SwapInCharacter(CharacterBuildJob& job) {
  const Framewell::SceneCfgShare& registry = *Framewell::SceneCfgShare::instance();
  osg::Group* characters = registry.getCharacterSceneNode();
  Animora::BasicAnimationManager* animations = SharedStateAccess::animationManager();

  osg::ref_ptr<osg::Group> previousRoot;
  // The old character is removed before the new one is checked, so a false result can also mean
  // that the actor has left the scene.
  if (job.previousRoot.lock(previousRoot)) {
    osg::ref_ptr<Animora::Animation> previousAnimation;
    job.previousAnimation.lock(previousAnimation);
    if (animations != nullptr) {
      animations->stopAnimation(previousAnimation.get());
      animations->unregisterAnimation(previousAnimation.get());
    }
    if (characters != nullptr) characters->removeChild(previousRoot);
  }

  osg::ref_ptr<osg::Group> newRoot;
  if (!job.newRoot.lock(newRoot)) return false;
  if (characters != nullptr) characters->addChild(newRoot);
  osg::ref_ptr<Animora::Animation> newAnimation;
  if (animations != nullptr && job.newAnimation.lock(newAnimation)) {
    animations->registerAnimation(newAnimation.get(), false);
    animations->playAll();
  }
  return true;
}

}  // namespace Figura
