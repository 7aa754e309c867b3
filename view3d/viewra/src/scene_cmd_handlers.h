// The scene commands the view host obtains from the render window: ground, shadows, origin marker
// and the centre-of-mass switch. Each leaves the scene and the render-state registry agreeing.
#pragma once

#include <cstdint>

#include "taskora/cmd_exc_delegate.h"

namespace Viewra {

// A command that turns one part of the scene on or off: nothing to prepare, the change itself in
// apply, and the new state recorded in finish.
class SceneSwitchCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  bool prepare() override { return true; }
  bool on() const { return m_on; }

 protected:
  SceneSwitchCmdExcHandler(std::int32_t firstId, bool on)
      : ICmdExcDelegate(1, firstId, firstId + 1, firstId + 2), m_on(on) {}

 private:
  bool m_on;
};

// Shows or hides the ground.
class GroundCmdExcHandler : public SceneSwitchCmdExcHandler {
 public:
  explicit GroundCmdExcHandler(bool visible) : SceneSwitchCmdExcHandler(8, visible) {}
  bool apply() override;
  bool finish() override;
};

// Turns the soft shadows on (a fresh shadow map each time) or off.
class ShadowCmdExcHandler : public SceneSwitchCmdExcHandler {
 public:
  explicit ShadowCmdExcHandler(bool visible) : SceneSwitchCmdExcHandler(11, visible) {}
  bool apply() override;
  bool finish() override;
};

// Shows or hides the red cross at the origin.
class OriginMakerCmdExcHandler : public SceneSwitchCmdExcHandler {
 public:
  explicit OriginMakerCmdExcHandler(bool visible) : SceneSwitchCmdExcHandler(14, visible) {}
  bool apply() override;
  bool finish() override;
};

// Records the centre-of-mass switch for the characters; the scene itself does not change here.
class CenterOfMassShowCmdExcHandler : public SceneSwitchCmdExcHandler {
 public:
  explicit CenterOfMassShowCmdExcHandler(bool show) : SceneSwitchCmdExcHandler(29, show) {}
  bool apply() override;
  bool finish() override { return true; }
};

}  // namespace Viewra
