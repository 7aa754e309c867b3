// Values shared between the character library and the render-state registry.
#pragma once

#include <cstdint>

namespace FiguraCommonDef {

// Where the building of the actors' characters stands; the per-frame updates of the characters act
// only while it is ready.
enum ECharacterizaionState : std::int32_t {
  CharacterizationNone = 0,      // nothing built yet
  CharacterizationBuilding = 1,  // an actor's character is being built
  CharacterizationReady = 2,     // every character is ready to follow its data
};

}  // namespace FiguraCommonDef
