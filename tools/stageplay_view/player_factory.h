// The tool's player factory, in place of the application's: the solver library's player calls go
// straight to the 3D view's host, as the application's scene widget passes them on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "commora/records.h"
#include "stagelet/stageplay_factory.h"

namespace stageplay_view {

// Role r (the avatar index) is the actor of id kFirstActorId + r, named "Actor r+1". The actors
// stand spacing centimetres apart along x (the library solves every one of them at the origin):
// their root position, centre of mass and contacts are moved by r times the spacing.
//
// Threads: the library calls it on the thread that pushes the device frames, one call at a time;
// the frame count may be read from any thread.
class ViewPlayerFactory : public tlcore::solver::stage_play::IStageplayFactory {
 public:
  static constexpr unsigned kFirstActorId = 101;

  ViewPlayerFactory(const Commora::FrameFormatAttribute& format, double spacingCentimetres);

  static unsigned actorId(unsigned role) { return kFirstActorId + role; }
  static std::string actorName(unsigned role) { return "Actor " + std::to_string(role + 1); }

  bool Create(unsigned roles, unsigned flag, unsigned reserved) override;
  void Destroy(unsigned a, unsigned b, unsigned c) override;
  void SetRolesNumber(unsigned count) override;
  bool SetHeaderText(const char* bvhHeaderText, unsigned role) override;
  void FlushFrame(const Commora::BVH_FRAME* frame, unsigned role) override;
  void LightenJoins(const int* joints, unsigned count, unsigned role) override;
  // The library's centre of mass is in metres; the view takes centimetres.
  void PutGravity(const Commora::BVH_POSITION* point, unsigned role) override;
  bool SetHeader(const void* header, unsigned size) override;
  void StickContact(const Commora::BVH_STICKCONTACT* contacts, unsigned count,
                    unsigned role) override;

  // Frames handed to the view so far.
  std::uint64_t framesShown() const { return m_frames.load(); }

 private:
  double offset(unsigned role) const { return m_spacing * role; }

  Commora::FrameFormatAttribute m_format;
  double m_spacing;
  std::vector<float> m_values;                        // a moved copy of the frame in hand
  std::vector<Commora::BVH_STICKCONTACT> m_contacts;  // a moved copy of the contacts in hand
  std::atomic<std::uint64_t> m_frames{0};
};

}  // namespace stageplay_view
