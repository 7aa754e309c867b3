// How the library's 3D player reaches the view: the scene widget implements this and registers
// it with the core solver. Its operations are called on the solving thread (an equipment's I/O
// thread or the library's playback thread); the data is valid during the call only.
#pragma once

#include "stagelet/stageplay_factory.h"

namespace tlcore {
namespace solver {

class AbstractRenderProvider {
 public:
  virtual void RequireActorsCount(unsigned count) = 0;
  // The BVH hierarchy text of an actor; true when the view rebuilt the actor's skeleton.
  virtual bool BuildBvhHierarchy(const char* bvhHeaderText, unsigned role) = 0;
  virtual void StickContact(const stage_play::BVH_STICKCONTACT* contacts, unsigned count,
                            unsigned role) = 0;
  virtual void FlushFrame(const stage_play::BVH_FRAME* frame, unsigned role) = 0;
  // The centre of mass: x, y, z in metres.
  virtual void PutGravity(const float* point, unsigned role) = 0;
  virtual void LightenJoint(const int* joints, unsigned count, unsigned role) = 0;
  virtual ~AbstractRenderProvider() = default;
};

class AbstractRenderProviderEx : public AbstractRenderProvider {
 public:
  virtual void EnableRenderAndDataBufferFlush() = 0;
  virtual void DisableRenderAndDataBufferFlush() = 0;
  virtual void ChangeContactColor(int joint, int red, int green, int blue) = 0;
  ~AbstractRenderProviderEx() override = default;
};

}  // namespace solver
}  // namespace tlcore
