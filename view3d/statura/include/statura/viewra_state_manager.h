// The render-state registry: display switches and camera state that the 3D view libraries share.
#pragma once

#include <osg/Matrixd>
#include <osg/Vec3d>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "commora/records.h"
#include "statura/figura_common_def.h"
#include "statura/statura_export.h"

namespace Framewell {
class ActorFrameManager;
}
// The render window and the character library each define their own access class, in their own
// sources, through which they write the registry.
namespace Viewra {
class SharedStateAccess;
}
namespace Figura {
class SharedStateAccess;
}

namespace ViewraState {

// One per process (it lives in this library only). Anyone reads; only the render window, the
// character library and the frame buffers write. A value written is the value every library reads
// afterwards.
//
// Threads: the switches, the camera-trace values, the characterization state and the required
// actor count are guarded by one mutex, so any thread may get and set them. The contact-colour map
// is handed out by reference and is written and read on the render window's thread only.
class STATURA_EXPORT ViewraStateManager {
 public:
  using ContactColorMap = std::map<std::string, Commora::BVH_STICKCONTACT_COLOR>;

  // Made on first use; release it at shutdown (afterwards instance() makes a fresh one).
  static ViewraStateManager* instance();
  static void releaseIns();

  ViewraStateManager(const ViewraStateManager&) = delete;
  ViewraStateManager& operator=(const ViewraStateManager&) = delete;

  bool getGroundVisible() const;
  bool getShadowVisible() const;
  bool getOriginMarkerVisible() const;
  bool getCenterOfMassShow() const;
  bool getCameraTraceState() const;
  bool getCameraFollowActorRotate() const;
  std::string getCameraTraceIdStr() const;
  osg::Matrixd getCameraTraceMatrix() const;
  osg::Vec3d getCurActorPosition() const;
  FiguraCommonDef::ECharacterizaionState getCharacterizationState() const;
  const ContactColorMap& getBVHContactColor() const { return m_contactColors; }
  // The number of actors the view host asked the frame buffers for last.
  std::uint64_t getRequireActorCount() const;

 private:
  friend class Framewell::ActorFrameManager;
  friend class Viewra::SharedStateAccess;
  friend class Figura::SharedStateAccess;

  ViewraStateManager();
  virtual ~ViewraStateManager();

  bool setGroundVisible(bool visible);
  bool setShadowVisible(bool visible);
  bool setOriginMarkerVisible(bool visible);
  bool setCenterOfMassShow(bool show);
  bool setCameraTraceState(bool tracing);
  bool setCameraFollowActorRotate(bool follow);
  bool setCameraTraceIdStr(std::string actorId);
  bool setCameraTraceMatrix(osg::Matrixd matrix);
  bool setCurActorPosition(osg::Vec3d position);
  bool setCharacterizationState(FiguraCommonDef::ECharacterizaionState state);
  bool setBVHContactColor(const std::string& jointName,
                          const Commora::BVH_STICKCONTACT_COLOR& color);
  bool setRequireActorCount(std::uint64_t count);

  mutable std::mutex m_lock;  // guards every value below except m_contactColors
  // The start agrees with the scene tool bar's first check states, which are never sent.
  bool m_groundVisible = true;
  bool m_shadowVisible = false;
  bool m_originMarkerVisible = true;
  bool m_centerOfMassShow = true;
  bool m_cameraTraceState = false;
  bool m_cameraFollowActorRotate = false;
  std::string m_cameraTraceIdStr;
  osg::Matrixd m_cameraTraceMatrix;  // identity
  osg::Vec3d m_curActorPosition;     // the traced actor's hips, written by its character
  FiguraCommonDef::ECharacterizaionState m_characterizationState =
      FiguraCommonDef::CharacterizationReady;
  std::uint64_t m_requireActorCount = 0;

  ContactColorMap m_contactColors;  // render window's thread only
};

}  // namespace ViewraState
