/*
 * Carries out the scene changes behind the manager's task commands. Work is split over prepare,
 * apply and finish; a phase that returns false ends its command, so it has to leave the shared
 * state settled itself. What prepare finds is kept as weak references and copied keys, and apply
 * locks those references again, so a node that has gone in between is noticed. A successful build
 * and a removal finish by applying the label rule to the new number of characters.
 */
#include "character_commands.h"

#include <osgGA/CameraManipulator>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include <algorithm>

#include "animora/basic_animation_manager.h"
#include "framewell/scene_cfg_share.h"
#include "readora/reader_writer_bvh.h"
#include "shared_state_access.h"
#include "statura/viewra_state_manager.h"

namespace Figura {
namespace {

// The prop `propName` of the actor `actorId`, when both exist.
osg::observer_ptr<Handlora::PropsGeode> findProp(const ActorMap& actors, const std::string& actorId,
                                                 const std::string& propName) {
  const auto actor = actors.find(actorId);
  if (actor == actors.end()) return {};
  const auto prop = actor->second.props.find(propName);
  if (prop == actor->second.props.end()) return {};
  return prop->second;
}

// A removed or replaced character no longer moves a tracing camera.
void stopTraceMovementOf(const std::string& actorId) {
  if (ViewraState::ViewraStateManager::instance()->getCameraTraceIdStr() == actorId) {
    // Only the matrix goes back to identity; the trace switch and the id text keep what
    // CameraTraceCmdExcHandler stored.
    SharedStateAccess::setCameraTraceMatrix(osg::Matrixd::identity());
  }
}

}  // namespace

void ApplyLabelRule(ActorMap& actors) {
  // The count is of map entries, labelled or not, so callers run this after changing the map:
  // removing one of two actors leaves a size of 1 and hides the last label.
  const bool show = actors.size() >= 2;
  for (auto& actor : actors) {
    osg::Switch* label = actor.second.labelSwitch.get();
    if (label == nullptr) continue;
    if (show) {
      label->setAllChildrenOn();
    } else {
      label->setAllChildrenOff();
    }
  }
}

// ---- build ----

BVHBuildHierarchyFromStringCmdExcHandler::BVHBuildHierarchyFromStringCmdExcHandler(
    CharacterizationManager::ModelMap* models, ActorMap* actors,
    CharacterizationManager::FontMap* fonts, std::string bvhText, std::string actorId,
    std::string actorName)
    : ICmdExcDelegate(1, 2, 3, 4) {
  m_job.models = models;
  m_job.actors = actors;
  m_job.fonts = fonts;
  m_job.bvhText = std::move(bvhText);
  m_job.actorId = std::move(actorId);
  m_job.actorName = std::move(actorName);
}

bool BVHBuildHierarchyFromStringCmdExcHandler::prepare() {
  // Set before the build so that the state covers it; a path that returns false has to set ready
  // itself, because finish is then not run.
  SharedStateAccess::setCharacterizationState(FiguraCommonDef::CharacterizationBuilding);
  if (BuildCharacter(m_job)) return true;
  // The command ends here: what apply and finish would have done for a failed build is done now,
  // so that the replaced character does not stay in the scene without an entry and the other
  // characters' markers go on following their data.
  SwapInCharacter(m_job);
  stopTraceMovementOf(m_job.actorId);
  SharedStateAccess::setCharacterizationState(FiguraCommonDef::CharacterizationReady);
  return false;
}

bool BVHBuildHierarchyFromStringCmdExcHandler::apply() {
  if (!SwapInCharacter(m_job)) {
    SharedStateAccess::setCharacterizationState(FiguraCommonDef::CharacterizationReady);
    return false;
  }
  // Runs after the swap so that the new character is counted: the second actor to arrive turns
  // both labels on.
  ApplyLabelRule(*m_job.actors);
  return true;
}

bool BVHBuildHierarchyFromStringCmdExcHandler::finish() {
  SharedStateAccess::setCharacterizationState(FiguraCommonDef::CharacterizationReady);
  return true;
}

// ---- reset ----

bool ResetCharacterizaionSessionCmdExcHandler::apply() {
  osg::Group* characters = Framewell::SceneCfgShare::instance()->getCharacterSceneNode();
  const std::string traced = ViewraState::ViewraStateManager::instance()->getCameraTraceIdStr();
  for (auto& actor : *m_actors) {
    // The scene group holds its own reference to each root, so clearing the map alone would leave
    // the characters drawn.
    if (characters != nullptr && actor.second.root) characters->removeChild(actor.second.root);
  }
  // Asked before the clear, while the map can still tell whether the traced id belongs to one of
  // these actors.
  if (m_actors->count(traced) != 0) stopTraceMovementOf(traced);
  m_actors->clear();
  Readora::ReaderWriterBVH::resetReadora();
  return true;
}

// ---- camera ----

bool CameraTraceCmdExcHandler::prepare() {
  SharedStateAccess::setCameraTraceState(m_trace);
  SharedStateAccess::setCameraTraceIdStr(m_actorId);
  return true;
}

bool CameraHomePositionCmdExcHandler::apply() {
  if (osgViewer::CompositeViewer* viewer =
          Framewell::SceneCfgShare::instance()->getCompositeViewer()) {
    for (unsigned i = 0; i < viewer->getNumViews(); ++i) {
      osgViewer::View* view = viewer->getView(i);
      if (view != nullptr && view->getCameraManipulator() != nullptr) {
        view->getCameraManipulator()->home(0.0);
      }
    }
  }
  SharedStateAccess::setCameraTraceMatrix(osg::Matrixd::identity());
  return true;
}

// ---- removal ----

void CmdRequireActorCountExcHandler::collect(const std::string& key, const ActorEntry& entry) {
  m_removals.push_back(Removal{entry.root, entry.animation});
  m_erase.push_back(key);
}

bool CmdRequireActorCountExcHandler::prepare() {
  // With two characters, a count of 3 fails here, 0 collects both, and 1 or 2 goes on to the id;
  // beyond this check and the zero case the number plays no part.
  if (m_actorCount > m_actors->size()) return false;
  if (m_actorCount == 0) {
    for (const auto& actor : *m_actors) collect(actor.first, actor.second);
    return true;
  }
  // An empty or unknown id still succeeds with nothing collected; apply then only refreshes the
  // labels.
  if (m_actorId.empty()) return true;
  const auto actor = m_actors->find(m_actorId);
  if (actor != m_actors->end()) collect(actor->first, actor->second);
  return true;
}

bool CmdRequireActorCountExcHandler::apply() {
  const Framewell::SceneCfgShare& registry = *Framewell::SceneCfgShare::instance();
  osg::Group* characters = registry.getCharacterSceneNode();
  Animora::BasicAnimationManager* animations = SharedStateAccess::animationManager();
  for (const Removal& removal : m_removals) {
    osg::ref_ptr<osg::Group> root;
    // Root and animation are locked separately, so an animation is still unregistered when its
    // root node has already gone.
    if (removal.root.lock(root) && characters != nullptr) characters->removeChild(root);
    osg::ref_ptr<Animora::Animation> animation;
    if (removal.animation.lock(animation)) {
      animation->removeAnimationFrameDataFlag();
      if (animations != nullptr) animations->unregisterAnimation(animation.get());
    }
  }
  for (const std::string& key : m_erase) {
    stopTraceMovementOf(key);
    // The key was copied in prepare, so it stays usable while the map entry and its own key string
    // are destroyed.
    m_actors->erase(key);
  }
  ApplyLabelRule(*m_actors);
  return true;
}

// ---- props ----

PropsCmdExcHandler::PropsCmdExcHandler(std::int32_t prepareId, ActorMap* actors,
                                       std::string propName, std::string actorId)
    : ICmdExcDelegate(1, prepareId, prepareId + 1, prepareId + 2),
      m_actors(actors),
      m_propName(std::move(propName)),
      m_actorId(std::move(actorId)) {}

bool PropsCmdExcHandler::prepare() {
  m_prop = findProp(*m_actors, m_actorId, m_propName);
  return m_prop.valid();
}

bool PropsCmdExcHandler::apply() {
  osg::ref_ptr<Handlora::PropsGeode> prop;
  // The lock fails when the prop was destroyed after prepare; otherwise the strong reference keeps
  // it alive while change works on it.
  if (!m_prop.lock(prop)) return false;
  change(*prop);
  return true;
}

void PropsModifyCmdExcHandler::change(Handlora::PropsGeode& prop) {
  // Any other mode leaves the prop untouched, and the command still reports success.
  if (m_mode == 0) {
    prop.ShowContactPointDragger(m_show);
  } else if (m_mode == 1) {
    prop.ShowPropsDragger(m_show);
  }
}

PropsGemoetryMatCmdExcHandler::PropsGemoetryMatCmdExcHandler(ActorMap* actors, std::string propName,
                                                             std::string actorId,
                                                             const double* values)
    : PropsCmdExcHandler(44, actors, std::move(propName), std::move(actorId)) {
  // The pointer must lead to at least 16 doubles; copying them here means the caller's array need
  // not outlive the constructor.
  std::copy(values, values + m_values.size(), m_values.begin());
}

void PropsGemoetryMatCmdExcHandler::change(Handlora::PropsGeode& prop) {
  prop.SetPropsGemoetryMat(m_values.data());
}

// ---- names and colours ----

bool ChangeActorNameExcHandler::apply() {
  const auto actor = m_actors->find(m_actorId);
  if (actor == m_actors->end() || !actor->second.labelText) return false;
  actor->second.labelText->setText(m_actorName);
  return true;
}

bool ChangeStickContactColorCmdExcHandler::prepare() {
  SharedStateAccess::setBVHContactColor(m_jointName, m_color);
  return true;
}

bool ChangeStickContactColorCmdExcHandler::apply() {
  // The colour record supplies red, green and blue; alpha is fixed at 1, fully opaque.
  const osg::Vec4f color(m_color.red, m_color.green, m_color.blue, 1.0f);
  for (auto& actor : *m_actors) {
    if (actor.second.animation) actor.second.animation->ChangeJointContactColor(m_jointName, color);
  }
  return true;
}

}  // namespace Figura
