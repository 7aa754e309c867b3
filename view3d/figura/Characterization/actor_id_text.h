// How the character library writes and reads actor ids.
#pragma once

#include <cstdint>
#include <string>

namespace Figura {

// The id text of an actor, the key of the character manager's actor map: the id's unsigned 32-bit
// value in decimal. Every export writes it the same way, so an id at or above 2^31 that arrives
// as a signed int still names the same actor as when it arrives unsigned.
std::string ActorIdText(std::uint32_t actorId);
inline std::string ActorIdText(int actorId) {
  return ActorIdText(static_cast<std::uint32_t>(actorId));
}

// The frame buffers' key of an id text: the text read as an unsigned 32-bit decimal number, 0 when
// it is not one.
unsigned ActorKeyFromIdText(const std::string& actorId);

}  // namespace Figura
