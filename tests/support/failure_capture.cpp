/*
 * Keeps the code and system code of the last reported failure in variables shared by the whole
 * process, which a sink fills while a FailureCapture lives.
 */
#include "support/failure_capture.h"

#include <mutex>

namespace testsupport {
namespace {

// Failures arrive on whichever thread found them.
std::mutex g_mutex;
int g_lastCode = 0;
std::uint32_t g_lastSystemCode = 0;

void keep(const ck::Status& status) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lastCode = status.Code();
  g_lastSystemCode = status.SystemCode();
}

}  // namespace

FailureCapture::FailureCapture() {
  Clear();
  previous_ = ck::setFailureSink(keep);
}

// Captures that overlap must end in reverse order of creation, or a wrong sink is put back.
FailureCapture::~FailureCapture() { ck::setFailureSink(previous_); }

int FailureCapture::LastCode() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_lastCode;
}

std::uint32_t FailureCapture::LastSystemCode() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_lastSystemCode;
}

void FailureCapture::Clear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lastCode = 0;
  g_lastSystemCode = 0;
}

}  // namespace testsupport
