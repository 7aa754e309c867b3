// What the library's internal operations report instead of writing the process-wide last-error
// record: the code of a failure (kErrNone for success) and the system error code (errno) at the
// moment the failure was found, which the record's message names. The C interface writes it.
#pragma once

#include <cerrno>
#include <cstdint>

#include "ck/base/error_code.h"

namespace ck {

class Status {
 public:
  // Success.
  Status() = default;
  // A failure with this code; the system code is errno as it is now, where the failure is found.
  static Status Failure(int code) { return Status(code, static_cast<std::uint32_t>(errno)); }

  bool Ok() const { return code_ == kErrNone; }
  int Code() const { return code_; }
  std::uint32_t SystemCode() const { return systemCode_; }

 private:
  Status(int code, std::uint32_t systemCode) : code_(code), systemCode_(systemCode) {}

  int code_ = kErrNone;
  std::uint32_t systemCode_ = 0;
};

// Failures that no caller waits for as a status: found on the frame road (a packet for no avatar,
// an exporter's writer thread that cannot start while frames stream in) or inside an operation
// that hands back no status of its own. They go to the sink the C interface installs, which
// records them at once; without a sink (the layers used on their own) they are dropped. The sink
// is called on the thread that found the failure; installing it is thread-safe.
using FailureSink = void (*)(const Status& status);
// Installs a sink (null drops failures) and returns the previous one.
FailureSink setFailureSink(FailureSink sink);
void reportFailure(const Status& status);

}  // namespace ck
