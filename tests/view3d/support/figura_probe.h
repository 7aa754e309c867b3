// Looks inside the character manager of the character library (its tests link its objects).
#pragma once

#include <string>

#include "figura/characterization_manager.h"

namespace Figura {

// Looks inside the character manager.
class CharacterizationManagerProbe {
 public:
  static const std::string& execDir(const CharacterizationManager& manager) {
    return manager.m_execDir;
  }
  static bool enabled(const CharacterizationManager& manager) {
    return manager.IsEnableCharacterizaion();
  }
  static CharacterizationManager::ModelMap& models(CharacterizationManager& manager) {
    return manager.m_models;
  }
  static CharacterizationManager::ActorMap& actors(CharacterizationManager& manager) {
    return manager.m_actors;
  }
  static CharacterizationManager::FontMap& fonts(CharacterizationManager& manager) {
    return manager.m_fonts;
  }
};

}  // namespace Figura
