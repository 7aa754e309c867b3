// Numbers written as text, as the command line and sample files give them.
#ifndef FIELDCAL_FIT_NUMBER_TEXT_H
#define FIELDCAL_FIT_NUMBER_TEXT_H

#include <string_view>

namespace fieldcal_fit {

// The text without leading and trailing blanks.
std::string_view trimmed(std::string_view text);

// A decimal number that makes up the whole text, blanks around it allowed ("nan" and "inf" are
// numbers here; the caller decides whether to take them).
bool parseNumber(std::string_view text, double& value);

}  // namespace fieldcal_fit

#endif
