#include "bvh_text/bvh_numbers.h"

#include <charconv>
#include <system_error>

namespace {

// from_chars takes no "+"; strtod, which BVH writers expect of their readers, does.
std::string_view withoutPlus(std::string_view word) {
  if (word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+') word.remove_prefix(1);
  return word;
}

template <typename Number>
bool readWord(std::string_view word, Number& value) {
  word = withoutPlus(word);
  if (word.empty()) return false;
  Number read{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), read);
  if (error != std::errc() || end != word.data() + word.size()) return false;
  value = read;
  return true;
}

template <typename... Format>
void append(std::string& out, double value, Format... format) {
  char text[400];  // the longest fixed double with 10 decimals is 320 characters
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, format...);
  if (error == std::errc()) out.append(text, end);
}

}  // namespace

bool readFloatWord(std::string_view word, float& value) { return readWord(word, value); }

bool readDoubleWord(std::string_view word, double& value) { return readWord(word, value); }

bool readIntWord(std::string_view word, std::int32_t& value) { return readWord(word, value); }

void appendFixed(std::string& out, double value, int decimals) {
  append(out, value, std::chars_format::fixed, decimals);
}

void appendShortest6(std::string& out, double value) {
  append(out, value, std::chars_format::general, 6);
}
