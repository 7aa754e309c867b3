// The scene commands the view host obtains from the render window: ground, shadows, origin marker
// and the centre-of-mass switch. Each leaves the scene and the render-state registry agreeing.
#pragma once

#include "taskora/cmd_exc_delegate.h"

namespace Viewra {

// Shows or hides the ground.
class GroundCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  explicit GroundCmdExcHandler(bool visible) : ICmdExcDelegate(1, 8, 9, 10), m_visible(visible) {}
  bool prepare() override { return true; }
  bool apply() override;
  bool finish() override;
  bool visible() const { return m_visible; }

 private:
  bool m_visible;
};

// Turns the soft shadows on (a fresh shadow map each time) or off.
class ShadowCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  explicit ShadowCmdExcHandler(bool visible) : ICmdExcDelegate(1, 11, 12, 13), m_visible(visible) {}
  bool prepare() override { return true; }
  bool apply() override;
  bool finish() override;
  bool visible() const { return m_visible; }

 private:
  bool m_visible;
};

// Shows or hides the red cross at the origin.
class OriginMakerCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  explicit OriginMakerCmdExcHandler(bool visible)
      : ICmdExcDelegate(1, 14, 15, 16), m_visible(visible) {}
  bool prepare() override { return true; }
  bool apply() override;
  bool finish() override;
  bool visible() const { return m_visible; }

 private:
  bool m_visible;
};

// Records the centre-of-mass switch for the characters; the scene itself does not change here.
class CenterOfMassShowCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  explicit CenterOfMassShowCmdExcHandler(bool show)
      : ICmdExcDelegate(1, 29, 30, 31), m_show(show) {}
  bool prepare() override { return true; }
  bool apply() override;
  bool finish() override { return true; }
  bool show() const { return m_show; }

 private:
  bool m_show;
};

}  // namespace Viewra
