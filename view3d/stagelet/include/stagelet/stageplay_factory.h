// The player factory interface: the application implements it, the player shim forwards to it.
#pragma once

#include "stagelet/stageplay_records.h"

namespace tlcore {
namespace solver {
namespace stage_play {

using Commora::BVH_FRAME;
using Commora::BVH_POSITION;
using Commora::BVH_STICKCONTACT;

// The slot order is part of the contract with the shim; a role is the avatar index of an actor.
class IStageplayFactory {
 public:
  virtual ~IStageplayFactory() = default;
  // The library creates its player; the shim hands the factory back as player handle on true.
  virtual bool Create(unsigned roles, unsigned flag, unsigned reserved) = 0;
  virtual void Destroy(unsigned a, unsigned b, unsigned c) = 0;
  // Number of actors the player shows.
  virtual void SetRolesNumber(unsigned count) = 0;
  // The BVH hierarchy text (HIERARCHY ... MOTION) of an actor.
  virtual bool SetHeaderText(const char* bvhHeaderText, unsigned role) = 0;
  virtual void FlushFrame(const BVH_FRAME* frame, unsigned role) = 0;
  // One flag per BVH joint, 1 where the joint is to be highlighted.
  virtual void LightenJoins(const int* joints, unsigned count, unsigned role) = 0;
  // The actor's centre of mass.
  virtual void PutGravity(const BVH_POSITION* point, unsigned role) = 0;
  virtual bool SetHeader(const void* header, unsigned size) = 0;
  virtual void StickContact(const BVH_STICKCONTACT* contacts, unsigned count, unsigned role) = 0;
};

}  // namespace stage_play
}  // namespace solver
}  // namespace tlcore
