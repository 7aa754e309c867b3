#include "tlcore/comm/manager/raw_export_provider.h"

#include <atomic>

namespace tlcore {
namespace comm {
namespace {

std::atomic<IRawExportProvider*>& Installed() {
  static std::atomic<IRawExportProvider*> provider{nullptr};
  return provider;
}

}  // namespace

IRawExportProvider* SetRawExportProvider(IRawExportProvider* provider) {
  return Installed().exchange(provider);
}

bool RemoveRawExportProvider(IRawExportProvider* provider) {
  return Installed().compare_exchange_strong(provider, nullptr);
}

IRawExportProvider* GetRawExportProvider() { return Installed().load(); }

}  // namespace comm
}  // namespace tlcore
