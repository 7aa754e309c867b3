// Building an actor's character from its BVH hierarchy text and swapping it into the scene.
#pragma once

#include <osg/Group>
#include <osg/observer_ptr>

#include <string>

#include "animora/animation.h"
#include "figura/characterization_manager.h"

namespace Figura {

// What one build works on: the character manager's maps, the actor's text, id and name, and the
// characters that the two steps hand over (observed: each is null once its object is gone).
struct CharacterBuildJob {
  CharacterizationManager::ModelMap* models = nullptr;
  CharacterizationManager::ActorMap* actors = nullptr;
  CharacterizationManager::FontMap* fonts = nullptr;
  std::string bvhText;
  std::string actorId;
  std::string actorName;
  osg::observer_ptr<osg::Group> newRoot;
  osg::observer_ptr<osg::Group> previousRoot;
  osg::observer_ptr<Animora::Animation> previousAnimation;
  osg::observer_ptr<Animora::Animation> newAnimation;
};

// Takes the actor's earlier entry out of the actor map (its character stays in the scene until the
// swap-in) and builds the new character: the motion skeleton read from the text, the
// centre-of-mass and contact markers with their update callbacks, the name label when a font is
// loaded, the fitted avatar and the remembered contact colours. The new entry goes into the actor
// map. False when no avatar model is loaded, the text is not a hierarchy, or the fitting fails
// (the new entry then stays, unseen).
bool BuildCharacter(CharacterBuildJob& job);

// Takes the earlier character and its animation out of the scene and puts the new one in, its
// animation playing. False when there is no new character.
bool SwapInCharacter(CharacterBuildJob& job);

}  // namespace Figura
