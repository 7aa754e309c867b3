// A solved frame kept after the solve: one stored frame of a pre-calculated recording.
//
// A long recording keeps hundreds of thousands of these, so a stored frame holds its arrays
// packed, without losing a bit: the per-bone arrays only for the bones that carry data (the
// solver-frame rotations, accelerations and rates only where they are not the ones the input
// gives), and the covariance as its difference from a key matrix shared by a run of frames.
// The state, joints and feet stay whole in the frame, and their pointers point at them; the
// pointers of the packed arrays stay null. Readers that need every array lay the frame out
// whole again in an UnpackedFrame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ck/base/standard_bone_table.h"
#include "ck/solving/calculated_frame.h"

namespace ck {

class StoredFrame;

// Every array of a frame laid out whole, as the solver hands them out.
struct FrameArrays {
  float quaternions[kBoneCount][4];
  float accelerations[kBoneCount][3];
  float angularRates[kBoneCount][3];
  float globalQuaternions[kBoneCount][4];
  float globalAccelerations[kBoneCount][3];
  float globalAngularRates[kBoneCount][3];
  double covariance[kCovarianceSide * kCovarianceSide];
};

// A stored frame laid out whole for a reader: its scalars copied, the packed arrays in this
// object's own arrays, and the state, joints and feet pointing at the stored frame's (so that a
// reader that writes the state writes the stored frame's).
class UnpackedFrame : public CalculatedFrame {
 public:
  UnpackedFrame() = default;
  UnpackedFrame(const UnpackedFrame&) = delete;
  UnpackedFrame& operator=(const UnpackedFrame&) = delete;

 private:
  friend class StoredFrame;
  FrameArrays arrays_{};
};

class StoredFrame : public CalculatedFrame {
 public:
  // Frames in a run that share one covariance key.
  static constexpr int kCovarianceKeyRun = 32;

  // All zero, frameIndex -1 until the owner places it, no array held yet.
  StoredFrame();
  StoredFrame(const StoredFrame&) = delete;
  StoredFrame& operator=(const StoredFrame&) = delete;

  // The frame's own state array, pointed at first when the frame had none.
  double* OwnState();
  // What a re-solve of this frame changes: both feet's sole points, the joints, the contact
  // flags, the solver-frame rotations of the 21 body segments and the whole state.
  void TakeResolvedResults(const CalculatedFrame& solved);
  // The recorded input (rotations, accelerations, rates) is there to be solved again.
  bool HasInput() const;
  // Lays the frame out whole in view; view stays valid until it is filled again, its state, joints
  // and feet while this frame lives.
  void Unpack(UnpackedFrame& view);
  // The frame will pack its covariance against the key of an earlier frame of its run.
  void ShareCovarianceKey(const StoredFrame& earlier);
  // Memory the frame holds beyond its own object (an equal share of its covariance key).
  std::size_t PackedBytes() const;
  // What a frame costs, estimated before a recording is solved: the frame itself, the packed
  // arrays of the given number of bones that carry data, and a covariance as the solver's
  // usually packs (its exact size depends on the motion).
  static std::size_t EstimatedBytes(int bonesWithData);

 private:
  friend struct CalculatedFrame;
  struct CovarianceKey;

  // Packs the arrays that src has (and, for those it lacks, the ones this frame already held).
  void PackArrays(const CalculatedFrame& src);

  // Whole arrays; the matching pointers of the base point here once the frame holds them.
  double ownState_[kStateSize] = {};
  float ownJointStarts_[kPublishedJointCount][3] = {};
  float ownJointEnds_[kPublishedJointCount][3] = {};
  Eigen::Vector3f ownLeftFootPoints_[kFootPointCount];
  Eigen::Vector3f ownRightFootPoints_[kFootPointCount];

  // Which packed arrays the frame holds (bits in the order of FrameArrays).
  std::uint8_t packedArrays_ = 0;
  std::vector<std::uint8_t> bones_;       // the per-bone arrays, packed
  std::vector<std::uint8_t> covariance_;  // the covariance against its key, packed
  std::shared_ptr<const CovarianceKey> key_;
};

// The stored frames of one avatar, in frame order.
using StoredFrameList = std::vector<std::unique_ptr<StoredFrame>>;

}  // namespace ck
