/*
 * Holds the avatar model, the font and the actors, and turns the host's requests into handler
 * objects that a task command carries. The command methods change no actor themselves: each builds
 * a handler, usually with the addresses of the maps it needs, and gives it away through attach, so
 * those maps must outlive any handler still using them. initalCharacterModel fills the model and
 * font maps that the motion build is later given. The enabled flag gates only that build; the
 * other requests are accepted either way.
 */
#include "figura/characterization_manager.h"

#include <osg/Group>
#include <osgDB/Options>

#include "actor_id_text.h"
#include "bvh_props_property_manager.h"
#include "character_commands.h"
#include "commora/bvh_file_utils.h"
#include "commora/singleton_slot.h"
#include "faultbook/stageplay_common_error_msg.h"
#include "figura_error.h"
#include "glyphora/reader_writer_freetype.h"
#include "meshora/reader_writer_ive.h"
#include "shared_state_access.h"
#include "skeleton_node_visitors.h"
#include "statura/viewra_state_manager.h"
#include "taskora/task_command.h"

namespace Figura {
namespace {

Commora::SingletonSlot<CharacterizationManager> g_instance;

// An object served from the cache counts as success just like one read anew. Every other status,
// such as file not found or not handled, is a failure.
bool loaded(const osgDB::ReaderWriter::ReadResult& result) {
  return result.status() == osgDB::ReaderWriter::ReadResult::FILE_LOADED ||
         result.status() == osgDB::ReaderWriter::ReadResult::FILE_LOADED_FROM_CACHE;
}

// Records how a load went as the last error and, when it failed, in the daily log.
void reportLoad(const std::string& path, bool success) {
  // The outcome follows the path directly: for a.ttf the text is "Read file :a.ttfsuccessed!".
  const std::string text = "Read file :" + path + (success ? "successed!" : "failed!");
  // Success is written too, so this text replaces whatever the load itself had set as the last
  // error.
  Faultbook::StageplayCommonErrorMsg& errors = *Faultbook::StageplayCommonErrorMsg::instance();
  errors.SetLastErrorMsg(text);
  if (!success) errors.WriteToFile(text);
}

// Takes over work in both cases. Callers pass a fresh handler and keep no pointer to it, so with a
// null command it must be deleted here or it would leak. True means only that the handler was
// attached, not that its work was done or will succeed.
bool attach(Taskora::TaskCommand* command, Taskora::ICmdExcDelegate* work) {
  if (command == nullptr) {
    delete work;
    return false;
  }
  command->setCmdExcImp(work);
  return true;
}

}  // namespace

CharacterizationManager* CharacterizationManager::instance() {
  // The function that makes the manager is written inside a member, so the slot needs no access to
  // the constructor.
  return g_instance.get([] { return new CharacterizationManager; });
}

void CharacterizationManager::releaseIns() {
  g_instance.release([](CharacterizationManager* manager) { delete manager; });
}

CharacterizationManager::CharacterizationManager() = default;

// The flag is atomic and cannot be copied as a member, so its value is read with load() and the
// copy starts from that.
CharacterizationManager::CharacterizationManager(const CharacterizationManager& other)
    : m_execDir(other.m_execDir),
      m_characterizationEnabled(other.m_characterizationEnabled.load()),
      m_models(other.m_models),
      m_actors(other.m_actors),
      m_fonts(other.m_fonts) {}

// Members are assigned one after another, not in one step, so no other thread may change either
// manager meanwhile.
CharacterizationManager& CharacterizationManager::operator=(const CharacterizationManager& other) {
  m_execDir = other.m_execDir;
  m_characterizationEnabled = other.m_characterizationEnabled.load();
  m_models = other.m_models;
  m_actors = other.m_actors;
  m_fonts = other.m_fonts;
  return *this;
}

CharacterizationManager::~CharacterizationManager() {
  // The props' listeners belong to the host: the registry drops them first. The characters'
  // nodes stay in the scene, which holds its own references.
  BVHPropsProertyManager::releaseIns();
}

bool CharacterizationManager::initalCharacterModel(const std::string& execDir) {
  m_execDir = execDir;
  // An empty execDir falls back to the working directory for this call only; m_execDir stays
  // empty. With "/opt/app" the model path becomes "/opt/app/Data/IVE/avatar.ive".
  const std::string base = execDir.empty() ? BVHFileUtils::GetCurrentWorkingDir() : execDir;
  Faultbook::StageplayCommonErrorMsg::instance()->LogInfo(base);

  const std::string modelPath = base + "/" + "Data/IVE/avatar.ive";
  const bool model = loadIveFile(modelPath);
  reportLoad(modelPath, model);

  const std::string fontPath = base + "/" + "Data/Font/arial.ttf";
  // The font is tried even when the model failed, so both outcomes get reported. The last error
  // then tells how the font went; a failed model shows in the return value and the log.
  const bool font = loadFontFile(fontPath);
  reportLoad(fontPath, font);
  return model && font;
}

bool CharacterizationManager::loadIveFile(const std::string& path) {
  // Once the map has an entry, path is not looked at, so a call with another file does not swap
  // the model.
  if (!m_models.empty()) return true;
  const osg::ref_ptr<Meshora::ReaderWriterIVE> reader = new Meshora::ReaderWriterIVE;
  osgDB::ReaderWriter::ReadResult result = reader->readNode(path, nullptr);
  if (!loaded(result)) {
    ReportFiguraError(__FILE__, __LINE__, "can not successfully load the ive file!");
    return false;
  }
  // The record is filled in place: std::map does not move its elements, so this reference and the
  // member addresses given to the visitors stay valid.
  CommonTypeDef::SIveInfo& record = m_models[path];
  record = CommonTypeDef::SIveInfo();
  // The record takes its own reference here, before result goes out of scope and drops the one
  // that kept the node alive.
  record.node = result.getNode();
  return AnalysisIve(record.node.get(), record);
}

// Walks the tree twice, once for the bones with their joint pieces and once for the
// parent-to-child offsets. Each pass fills its own map, so neither depends on the other. A null
// model or a node that is no group is refused before either map is touched.
bool CharacterizationManager::AnalysisIve(osg::Node* model, CommonTypeDef::SIveInfo& record) {
  osg::Group* group = model != nullptr ? model->asGroup() : nullptr;
  if (group == nullptr) {
    ReportFiguraError(__FILE__, __LINE__, "can not successfully analysis the ive file!");
    return false;
  }
  // The visitors' destructors are protected, so they cannot live on the stack; the ref_ptr deletes
  // them.
  osg::ref_ptr<CIveSkeletonNodeVisitor> bones = new CIveSkeletonNodeVisitor(&record.boneNodes);
  group->accept(*bones);
  osg::ref_ptr<CIveCalBoneLenNodeVisitor> vectors =
      new CIveCalBoneLenNodeVisitor(&record.boneVectors);
  group->accept(*vectors);
  return true;
}

bool CharacterizationManager::loadFontFile(const std::string& path) {
  // As with the model, the first font is kept and a later path is ignored.
  if (!m_fonts.empty()) return true;
  osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
  options->setObjectCacheHint(osgDB::Options::CACHE_OBJECTS);
  const osg::ref_ptr<Glyphora::ReaderWriterFreeType> reader = new Glyphora::ReaderWriterFreeType;
  osgDB::ReaderWriter::ReadResult result = reader->readObject(path, options.get());
  if (!loaded(result)) return false;
  m_fonts[path] = dynamic_cast<osgText::Font*>(result.getObject());
  return true;
}

bool CharacterizationManager::EnableCharacterizaion() {
  m_characterizationEnabled = true;
  return true;
}

bool CharacterizationManager::DisableCharacterizaion() {
  // Affects only later calls of createLoadBVHCommand; handlers already attached to a command are
  // not withdrawn.
  m_characterizationEnabled = false;
  return true;
}

bool CharacterizationManager::IsEnableCharacterizaion() const { return m_characterizationEnabled; }

bool CharacterizationManager::RegistPropsPropertyChangeNotify(
    IPropsPropertyModifyNotify* listener) {
  // The listeners are kept by the props manager's singleton, not here, yet they go when this
  // manager is destroyed, because its destructor releases that singleton.
  return BVHPropsProertyManager::instance()->addListener(listener);
}

bool CharacterizationManager::UnRegistPropsPropertyChangeNotify(
    IPropsPropertyModifyNotify* listener) {
  return BVHPropsProertyManager::instance()->removeListener(listener);
}

bool CharacterizationManager::GetCameraTraceState(bool& trace, std::string& actorId) {
  const ViewraState::ViewraStateManager& state = *ViewraState::ViewraStateManager::instance();
  // Both outputs are overwritten from the render-state registry. CameraTrace merely attaches a
  // handler, so calling it does not by itself change what is read here.
  trace = state.getCameraTraceState();
  actorId = state.getCameraTraceIdStr();
  return true;
}

// ---- task commands ----

bool CharacterizationManager::createLoadBVHCommand(const std::string& bvhText, int actorId,
                                                   const std::string& actorName,
                                                   Taskora::TaskCommand* command) {
  // When disabled, the command is left untouched and the shared state is set to ready, so nobody
  // waits for a build that was not queued.
  if (!IsEnableCharacterizaion()) {
    SharedStateAccess::setCharacterizationState(FiguraCommonDef::CharacterizationReady);
    return false;
  }
  // The text up to its first NUL, as a C text would be read.
  return attach(command, new BVHBuildHierarchyFromStringCmdExcHandler(
                             &m_models, &m_actors, &m_fonts, std::string(bvhText.c_str()),
                             ActorIdText(actorId), actorName));
}

bool CharacterizationManager::createChangeActorNameCommand(unsigned int actorId,
                                                           const std::string& actorName,
                                                           Taskora::TaskCommand* command) {
  // The actor is not looked up here: an id that matches none still gives true, and the handler has
  // to deal with it.
  return attach(command, new ChangeActorNameExcHandler(&m_actors, ActorIdText(actorId), actorName));
}

bool CharacterizationManager::ChangeActorStactColorCommand(
    const std::string& jointName, const Commora::BVH_STICKCONTACT_COLOR& color,
    Taskora::TaskCommand* command) {
  // The request names a joint but no actor, so this call does not narrow it to one.
  return attach(command, new ChangeStickContactColorCmdExcHandler(&m_actors, color, jointName));
}

bool CharacterizationManager::ClearOrRemoveActor(Taskora::TaskCommand* command,
                                                 std::uint64_t actorCount, unsigned int actorId) {
  // The count and the id are handed on unchecked against m_actors.
  return attach(command,
                new CmdRequireActorCountExcHandler(&m_actors, actorCount, ActorIdText(actorId)));
}

bool CharacterizationManager::ResetCharacterizationManager(Taskora::TaskCommand* command) {
  return attach(command, new ResetCharacterizaionSessionCmdExcHandler(&m_actors));
}

bool CharacterizationManager::CameraTrace(Taskora::TaskCommand* command, bool trace,
                                          std::string actorId) {
  // The id arrives as text, so it skips the ActorIdText step that the numeric ids go through.
  return attach(command, new CameraTraceCmdExcHandler(std::move(actorId), trace));
}

bool CharacterizationManager::CameraHomePosition(Taskora::TaskCommand* command) {
  return attach(command, new CameraHomePositionCmdExcHandler);
}

bool CharacterizationManager::ShowContactPointDragger(Taskora::TaskCommand* command, int actorId,
                                                      const std::string& propName, bool show) {
  // One handler class serves both draggers: the fourth argument is 0 here and 1 in
  // ShowPropsDragger, and show turns the chosen one on or off.
  return attach(command,
                new PropsModifyCmdExcHandler(&m_actors, propName, ActorIdText(actorId), 0, show));
}

bool CharacterizationManager::ShowPropsDragger(Taskora::TaskCommand* command, int actorId,
                                               const std::string& propName, bool show) {
  return attach(command,
                new PropsModifyCmdExcHandler(&m_actors, propName, ActorIdText(actorId), 1, show));
}

bool CharacterizationManager::SetPropsGemoetryMat(Taskora::TaskCommand* command, int actorId,
                                                  const std::string& propName,
                                                  const double* values) {
  // Tested before the handler is made, so a refused call leaves the command as it was and has
  // nothing to delete.
  if (values == nullptr) return false;  // no matrix to set
  return attach(command, new PropsGemoetryMatCmdExcHandler(&m_actors, propName,
                                                           ActorIdText(actorId), values));
}

}  // namespace Figura
