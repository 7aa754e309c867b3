/*
 * Converts actor ids between numbers and decimal text with the standard library.
 */
#include "actor_id_text.h"

#include <charconv>

namespace Figura {

std::string ActorIdText(std::uint32_t actorId) { return std::to_string(actorId); }

unsigned ActorKeyFromIdText(const std::string& actorId) {
  std::uint32_t key = 0;
  const char* end = actorId.data() + actorId.size();
  const auto parsed = std::from_chars(actorId.data(), end, key);
  // Trailing characters fail too: "12a" parses as 12 but stops before the end, so the key is 0.
  return parsed.ec == std::errc() && parsed.ptr == end ? key : 0;
}

}  // namespace Figura
