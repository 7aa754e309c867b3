// The text of a pipe's or a client's last failure, kept for diagnosis only: no export returns it.
#pragma once

#include <mutex>
#include <string>

namespace bds {

class FailureText {
 public:
  // Replaces the text (cut to 199 characters). Any thread.
  void set(const char* format, ...) __attribute__((format(printf, 2, 3)));
  std::string text() const;

 private:
  // Guards text_: the pipe's own threads write it while a diagnosing thread may read it.
  mutable std::mutex mutex_;
  char text_[200] = {};
};

}  // namespace bds
