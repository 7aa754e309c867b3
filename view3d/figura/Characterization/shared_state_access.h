// The character library's writes to the render-state registry, which keeps its setters private and
// opens them to this class only, and its read of the scene registry's animation manager, which the
// registry keeps without Animora's type.
#pragma once

#include <osg/Matrixd>
#include <osg/Vec3d>

#include <string>

#include "commora/records.h"
#include "statura/figura_common_def.h"

namespace Animora {
class BasicAnimationManager;
}

namespace Figura {

// Static functions only; each returns what the registry's setter returned. The registry locks each
// value, so any thread may call these, except the contact colours, which the render window's
// thread alone writes and reads.
class SharedStateAccess {
 public:
  SharedStateAccess() = delete;

  static bool setCharacterizationState(FiguraCommonDef::ECharacterizaionState state);
  static bool setCameraTraceState(bool trace);
  static bool setCameraTraceIdStr(const std::string& actorId);
  static bool setCameraTraceMatrix(const osg::Matrixd& matrix);
  static bool setCurActorPosition(const osg::Vec3d& position);
  static bool setBVHContactColor(const std::string& jointName,
                                 const Commora::BVH_STICKCONTACT_COLOR& color);

  // The view host's animation manager in the scene registry; null when none is registered (or
  // what is registered is none). The render window's thread only, as the registry expects.
  static Animora::BasicAnimationManager* animationManager();
};

}  // namespace Figura
