// Writes the camera-trace values of the render-state registry the way the character library does
// (through its access class, which the test programs of the render window stand in for).
#pragma once

#include <osg/Matrixd>

#include "statura/viewra_state_manager.h"

namespace Figura {

class SharedStateAccess {
 public:
  static bool setCameraTraceState(bool tracing) { return state().setCameraTraceState(tracing); }
  static bool setCameraTraceMatrix(const osg::Matrixd& matrix) {
    return state().setCameraTraceMatrix(matrix);
  }

 private:
  static ViewraState::ViewraStateManager& state() {
    return *ViewraState::ViewraStateManager::instance();
  }
};

}  // namespace Figura
