#include "ck/base/status.h"

#include <atomic>

namespace ck {
namespace {

// Constant-initialised: a failure found while statics are made or torn down finds it.
std::atomic<FailureSink> g_failureSink{nullptr};

}  // namespace

FailureSink setFailureSink(FailureSink sink) { return g_failureSink.exchange(sink); }

void reportFailure(const Status& status) {
  if (status.Ok()) return;
  if (FailureSink sink = g_failureSink.load()) sink(status);
}

}  // namespace ck
