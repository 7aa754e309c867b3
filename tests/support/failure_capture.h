// Catches the failures that the library's layers report without a caller to return them to (see
// ck::reportFailure) while it lives, so that tests of those layers can see them.
#pragma once

#include <cstdint>

#include "ck/base/status.h"

namespace testsupport {

class FailureCapture {
 public:
  FailureCapture();
  ~FailureCapture();
  FailureCapture(const FailureCapture&) = delete;
  FailureCapture& operator=(const FailureCapture&) = delete;

  // The code of the failure reported last, 0 when none was since the capture began or Clear.
  int LastCode() const;
  // The system's error code (errno) the last failure named.
  std::uint32_t LastSystemCode() const;
  void Clear();

 private:
  ck::FailureSink previous_;
};

}  // namespace testsupport
