// The view host's writes to the scene registry, which keeps its setters private and opens them to
// this class only.
#pragma once

#include <string>

namespace Animora {
class BasicAnimationManager;
}

namespace Stageplay {

// Static functions only; each returns what the registry's setter returned. The host's thread (the
// GUI thread) only, as the registry expects.
class SharedStateAccess {
 public:
  SharedStateAccess() = delete;

  static bool setBaseAnimationManager(Animora::BasicAnimationManager* manager);
  static bool setExecDir(const std::string& folder);
};

}  // namespace Stageplay
