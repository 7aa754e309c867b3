/*
 * Keeps the installed provider in one process-wide atomic pointer, so that replacing it and
 * removing it conditionally are each a single step.
 */
#include "tlcore/comm/manager/raw_export_provider.h"

#include <atomic>

namespace tlcore {
namespace comm {
namespace {

// Made on first use, so it is ready even during static initialization.
std::atomic<IRawExportProvider*>& installed() {
  static std::atomic<IRawExportProvider*> provider{nullptr};
  return provider;
}

}  // namespace

IRawExportProvider* setRawExportProvider(IRawExportProvider* provider) {
  return installed().exchange(provider);
}

bool removeRawExportProvider(IRawExportProvider* provider) {
  return installed().compare_exchange_strong(provider, nullptr);
}

IRawExportProvider* getRawExportProvider() { return installed().load(); }

}  // namespace comm
}  // namespace tlcore
