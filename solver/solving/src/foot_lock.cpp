#include "ck/solving/foot_lock.h"

#include "ck/solving/calculated_frame.h"
#include "ck/solving/kalmansteps.h"

namespace ck {

void FootLock::Update(const CalculatedFrame& frame) {
  UpdateFoot(frame, kRightFoot, rightLocked_, rightIndex_, rightHeld_);
  UpdateFoot(frame, kLeftFoot, leftLocked_, leftIndex_, leftHeld_);
}

void FootLock::UpdateFoot(const CalculatedFrame& frame, int bone, std::uint8_t& locked, int& index,
                          Eigen::Vector3f& held) {
  const Eigen::Vector3f* points = bone == kRightFoot ? frame.rightFootPoints : frame.leftFootPoints;
  const int contactIndex =
      bone == kRightFoot ? frame.rightFootContactPoint : frame.leftFootContactPoint;
  if (points == nullptr || contactIndex < 0 || contactIndex >= kFootPointCount) return;
  const Eigen::Vector3f& contact = points[contactIndex];
  // The lock begins only once the foot has come down to the step threshold.
  const double threshold = solver_->GetKalmanParams()->tol2;
  if ((frame.contactFlags & (1u << bone)) != 0) {
    if (locked == 0 && static_cast<double>(contact.z()) > threshold) {
      locked = 1;
      index = contactIndex;
      held = contact;
    }
  } else if (held.z() > contact.z()) {
    // The foot rose above the held point: it is leaving the ground.
    locked = 0;
  }
  if (locked != 0) {
    solver_->LockFootAt(bone, index, held);
    solver_->GetFootContactPoint(bone, &index, &held);
  }
}

}  // namespace ck
