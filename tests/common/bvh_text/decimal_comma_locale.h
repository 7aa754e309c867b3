// A program whose numbers have a decimal comma, as a Qt program has under a German user's locale.
// The locale is made for the test alone (the machine need not have one installed) and is the
// whole process's: only the program's one thread may use this.
#pragma once

#include <locale.h>

#include <cstdlib>
#include <string>

#include "support/temp_folder.h"

namespace bvhtexts {

class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    const std::string make = "localedef -i de_DE -f UTF-8 '" + folder_.File("de_DE.UTF-8") + "'";
    std::system(make.c_str());
    set_ = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  }
  ~DecimalCommaLocale() { setlocale(LC_NUMERIC, before_.c_str()); }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // Whether the locale is in force, with its comma.
  bool set() const { return set_ && std::string(localeconv()->decimal_point) == ","; }

 private:
  std::string before_ = setlocale(LC_NUMERIC, nullptr);
  testsupport::TempFolder folder_{"bvh_text_locale"};
  testsupport::ScopedEnv localePath_{"LOCPATH", folder_.Path().c_str()};
  bool set_ = false;
};

}  // namespace bvhtexts
