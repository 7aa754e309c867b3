#include "e2e/bvh_pose.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ck/base/standard_bone_table.h"

namespace e2e {
namespace {

using Eigen::Matrix3d;
using Eigen::Quaterniond;
using Eigen::Vector3d;

// A solver-frame vector (z down) in BVH axes.
Vector3d toBvh(const Vector3d& v) { return {v.x(), -v.z(), v.y()}; }

// The directions each bone has in BVH axes in the T pose: primary, secondary, their cross product.
Matrix3d canonicalFrame(int bone) {
  Matrix3d m;
  if (bone == ck::kRightFoot || bone == ck::kLeftFoot) {
    const double r = std::sqrt(101.0);
    m.col(0) = Vector3d(0, -1 / r, 10 / r);
    m.col(1) = Vector3d(1, 0, 0);
  } else if (bone >= ck::kRightShoulder && bone <= ck::kRightHand) {
    m.col(0) = Vector3d(-1, 0, 0);
    m.col(1) = Vector3d(0, 0, -1);
  } else if (bone >= ck::kLeftShoulder && bone <= ck::kLeftHand) {
    m.col(0) = Vector3d(1, 0, 0);
    m.col(1) = Vector3d(0, 0, -1);
  } else {
    m.col(0) = Vector3d(0, -1, 0);
    m.col(1) = Vector3d(1, 0, 0);
  }
  m.col(2) = m.col(0).cross(m.col(1));
  return m;
}

// The rotation that takes the bone's canonical frame onto the directions a and b. Like the
// converter, it does not make b orthogonal to a: the blended frames of the bones without a sensor
// come out as the library outputs them.
Quaterniond frameRotation(int bone, Vector3d a, Vector3d b) {
  a.normalize();
  b.normalize();
  Matrix3d f;
  f.col(0) = a;
  f.col(1) = b;
  f.col(2) = a.cross(b);
  return Quaterniond(Matrix3d(f * canonicalFrame(bone).transpose())).normalized();
}

// The Neck's blend of the upper back's direction p and the head's h, weighted by their angle.
Vector3d blendByBendAngle(const Vector3d& p, const Vector3d& h) {
  const double c = std::clamp(
      (h.squaredNorm() + p.squaredNorm() - (h + p).squaredNorm()) / (2 * h.norm() * p.norm()),
      -0.9999999999, 0.9999999999);
  const double theta = 180 - std::acos(c) * 180 / M_PI;
  if (theta < 40) return 0.9 * p + 0.1 * h;
  if (theta > 70) return 0.4 * p + 0.6 * h;
  return ((theta - 40) * 0.4 + (70 - theta) * 0.9) / 30 * p +
         ((theta - 40) * 0.6 + (70 - theta) * 0.1) / 30 * h;
}

Vector3d vec(const Vec& v) { return {v[0], v[1], v[2]}; }

}  // namespace

Rotations rotationsFromSolver(const SolvedFrame& frame,
                              const std::array<Vec, ck::kSegmentCount>& primary,
                              const std::array<Vec, ck::kSegmentCount>& secondary) {
  std::array<Vector3d, ck::kSegmentCount> a, b;
  for (size_t i = 0; i < a.size(); ++i) {
    const Quat& q = frame.quaternions[i];
    const Quaterniond r = Quaterniond(q[0], q[1], q[2], q[3]).normalized();
    a[i] = toBvh(r * vec(primary[i]));
    b[i] = toBvh(r * vec(secondary[i]));
  }
  Rotations out;
  for (int i = 0; i < ck::kSegmentCount; ++i) {
    const size_t s = static_cast<size_t>(i);
    out[s] = frameRotation(i, a[s], b[s]);
  }
  // Bones without a sensor of their own follow the upper back, the head and the hips.
  const auto blend = [&](int bone, double w18, int other, double wOther) {
    out[static_cast<size_t>(bone)] =
        frameRotation(bone, w18 * a[ck::kSpine2] + wOther * a[static_cast<size_t>(other)],
                      w18 * b[ck::kSpine2] + wOther * b[static_cast<size_t>(other)]);
  };
  out[ck::kNeck] = frameRotation(ck::kNeck, blendByBendAngle(a[ck::kSpine2], a[ck::kHead]),
                                 blendByBendAngle(b[ck::kSpine2], b[ck::kHead]));
  blend(ck::kSpine3, 0.95, ck::kHead, 0.05);
  blend(ck::kSpine1, 0.75, ck::kHips, 0.25);
  blend(ck::kSpine, 0.6, ck::kHips, 0.4);
  return out;
}

BvhSkeleton::BvhSkeleton(const std::string& hierarchy) {
  std::istringstream in(hierarchy);
  std::string word;
  std::vector<int> open;  // joint of each open brace, -1 for an end site
  int pending = -1;       // the joint named last, waiting for its brace
  bool endSite = false;
  while (in >> word) {
    if (word == "ROOT" || word == "JOINT") {
      Joint j;
      in >> j.name;
      for (int b = 0; b < ck::kSegmentCount; ++b)
        if (j.name == ck::standardBoneName(b)) j.bone = b;
      for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (*it >= 0) {
          j.parent = *it;
          break;
        }
      joints_.push_back(j);
      pending = static_cast<int>(joints_.size()) - 1;
      endSite = false;
    } else if (word == "End") {
      endSite = true;
    } else if (word == "{") {
      open.push_back(endSite ? -1 : pending);
      endSite = false;
    } else if (word == "}") {
      if (open.empty()) throw suitsim::Error("unbalanced braces in the BVH hierarchy");
      open.pop_back();
    } else if (word == "CHANNELS") {
      int count = 0;
      in >> count;
      if (pending < 0 || count <= 0) throw suitsim::Error("BVH channels outside a joint");
      Joint& j = joints_[static_cast<size_t>(pending)];
      j.firstChannel = channelCount_;
      for (int c = 0; c < count; ++c) {
        std::string channel;
        in >> channel;
        if (channel.size() == 9 && channel.compare(1, 8, "rotation") == 0) {
          j.rotationAxes.push_back(channel[0] - 'X');
          j.rotationChannels.push_back(channelCount_ + c);
        }
      }
      channelCount_ += count;
    } else if (word == "MOTION") {
      break;
    }
  }
  if (joints_.empty() || channelCount_ == 0) throw suitsim::Error("no joints in the BVH hierarchy");
}

Rotations BvhSkeleton::globalRotations(const float* channels) const {
  std::vector<Quaterniond> global(joints_.size());
  Rotations out;
  out.fill(Quaterniond::Identity());
  for (size_t k = 0; k < joints_.size(); ++k) {
    const Joint& j = joints_[k];
    Quaterniond local = Quaterniond::Identity();
    for (size_t c = 0; c < j.rotationAxes.size(); ++c) {
      const double angle = channels[j.rotationChannels[c]] * M_PI / 180;
      local = local * Quaterniond(Eigen::AngleAxisd(angle, Vector3d::Unit(j.rotationAxes[c])));
    }
    global[k] = j.parent < 0 ? local : global[static_cast<size_t>(j.parent)] * local;
    if (j.bone >= 0) out[static_cast<size_t>(j.bone)] = global[k].normalized();
  }
  return out;
}

}  // namespace e2e
