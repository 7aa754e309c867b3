/*
 * Trims blanks and parses numbers with std::from_chars, which ignores the locale and allocates
 * nothing.
 */
#include "fieldcal_fit/number_text.h"

#include <charconv>

namespace fieldcal_fit {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

bool parseNumber(std::string_view text, double& value) {
  text = trimmed(text);
  // from_chars refuses a leading plus sign, so it is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Parsing must reach the end: "12abc" stops at 'a' and is refused.
  return error == std::errc() && stop == end;
}

}  // namespace fieldcal_fit
