// Catches the library's log lines while it lives, so that tests stay quiet and can check them.
#pragma once

#include <string>
#include <vector>

#include "ck/base/library_log.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() const;
  // Lines that contain every one of the given pieces.
  int Count(const std::string& piece, const std::string& other = std::string()) const;

 private:
  ck::LogSink previous_;
};

}  // namespace testsupport
