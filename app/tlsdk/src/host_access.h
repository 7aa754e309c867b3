// How the framework's classes reach the application: through the host of the running facade.
#pragma once

#include "tlsdk/application_host.h"
#include "tlsdk/tl_application.h"

namespace tlsdk {
namespace internal {

// Null while there is no facade or it has no host.
inline IApplicationHost* currentHost() {
  TLApplication* facade = TLApplication::instance();
  return facade != nullptr ? facade->host() : nullptr;
}

}  // namespace internal
}  // namespace tlsdk
