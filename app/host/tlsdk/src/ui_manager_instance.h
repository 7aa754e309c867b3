// The UI manager that lives now, for framework classes that must reach it from inside (a dock panel
// tabifying another adds it through the UI manager). Null while none exists.
#pragma once

namespace tlsdk {
class TLUIManager;
namespace internal {

TLUIManager* liveUIManager();

}  // namespace internal
}  // namespace tlsdk
