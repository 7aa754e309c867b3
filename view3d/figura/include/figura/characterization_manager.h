// The character manager: the entry point of the character library Figura.
#pragma once

#include <osg/ref_ptr>
#include <osgText/Font>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "commora/records.h"
#include "figura/actor_entry.h"
#include "figura/common_type_def.h"
#include "figura/figura_export.h"
#include "figura/props_property_modify_notify.h"

namespace Taskora {
class TaskCommand;
}

namespace Figura {

// One per process. The view host gives it the execution directory, from which it loads the avatar
// model "Data/IVE/avatar.ive" and the label font "Data/Font/arial.ttf" once, and then asks it for
// the task commands that build, rename, recolour and remove the actors' characters, move their
// props and steer the camera. A command export only attaches the work to the host's command; the
// render window runs it later, and only the commands change the scene and the actor map.
//
// Failures go to Faultbook's last error (code 0); nothing is thrown.
//
// Threads: the exports may be called from any thread (they copy their arguments and read only the
// characterization switch, which is atomic). initalCharacterModel runs on the host's thread before
// the first build command; the commands run on the render window's thread, one at a time. instance
// and releaseIns are safe against each other; releasing while a command is queued is not.
class FIGURA_EXPORT CharacterizationManager {
 public:
  using ModelMap = std::map<std::string, CommonTypeDef::SIveInfo>;     // by the model's path
  using ActorMap = std::map<std::string, ActorEntry>;                  // by actor id text
  using FontMap = std::map<std::string, osg::ref_ptr<osgText::Font>>;  // by the font's path

  // The singleton, made on the first call; releaseIns deletes it (instance then makes a new one).
  static CharacterizationManager* instance();
  static void releaseIns();

  // Copies share the scene-graph objects of the original. Deleting any manager releases the props
  // property registry with its listeners.
  CharacterizationManager(const CharacterizationManager& other);
  CharacterizationManager& operator=(const CharacterizationManager& other);

  // Stores the directory and loads the avatar model and the label font under it (under the working
  // directory when it is empty), each at most once per manager. False when either is missing or
  // unreadable: characters then have no body or no label, and the failures are written to the
  // daily log. The last error names the font's file and how its load went.
  bool initalCharacterModel(const std::string& execDir);

  // Allow or refuse building characters; both return true.
  bool EnableCharacterizaion();
  bool DisableCharacterizaion();

  // Listeners to the props' changes (kept in the props property registry, not owned). Registering
  // twice keeps one entry; unregistering a listener that is not registered returns false.
  bool RegistPropsPropertyChangeNotify(IPropsPropertyModifyNotify* listener);
  bool UnRegistPropsPropertyChangeNotify(IPropsPropertyModifyNotify* listener);

  // The camera-trace switch and the traced actor's id text of the render-state registry; true.
  bool GetCameraTraceState(bool& trace, std::string& actorId);

  // Task commands. Each attaches its work to the host's command (a null command gets nothing and
  // the export returns false) and keeps no reference to it.
  //
  // Builds the actor's character from its BVH hierarchy text, replacing the one built before for
  // the same id. False, with nothing attached, while building is refused.
  bool createLoadBVHCommand(const std::string& bvhText, int actorId, const std::string& actorName,
                            Taskora::TaskCommand* command);
  bool createChangeActorNameCommand(unsigned int actorId, const std::string& actorName,
                                    Taskora::TaskCommand* command);
  // The colour of one joint's contact marker in every character, remembered for later ones.
  bool ChangeActorStactColorCommand(const std::string& jointName,
                                    const Commora::BVH_STICKCONTACT_COLOR& color,
                                    Taskora::TaskCommand* command);
  // With a count of 0 removes every character; otherwise the character of the id, provided the
  // count does not exceed the number of characters.
  bool ClearOrRemoveActor(Taskora::TaskCommand* command, std::uint64_t actorCount,
                          unsigned int actorId);
  // Takes every character out of the scene and forgets them.
  bool ResetCharacterizationManager(Taskora::TaskCommand* command);
  bool CameraTrace(Taskora::TaskCommand* command, bool trace, std::string actorId);
  // Sends every pane's camera home and stops any trace movement.
  bool CameraHomePosition(Taskora::TaskCommand* command);
  bool ShowContactPointDragger(Taskora::TaskCommand* command, int actorId,
                               const std::string& propName, bool show);
  bool ShowPropsDragger(Taskora::TaskCommand* command, int actorId, const std::string& propName,
                        bool show);
  // values: 16 doubles, copied; false, with nothing attached, for null.
  bool SetPropsGemoetryMat(Taskora::TaskCommand* command, int actorId, const std::string& propName,
                           const double* values);

 private:
  friend class CharacterizationManagerProbe;  // tests look inside

  CharacterizationManager();
  virtual ~CharacterizationManager();

  bool loadIveFile(const std::string& path);
  bool loadFontFile(const std::string& path);
  bool AnalysisIve(osg::Node* model, CommonTypeDef::SIveInfo& record);
  bool IsEnableCharacterizaion() const;

  std::string m_execDir;
  std::atomic<bool> m_characterizationEnabled{true};
  ModelMap m_models;
  ActorMap m_actors;
  FontMap m_fonts;
};

}  // namespace Figura
