// Turns the sensor packets of one avatar into complete half-frames of bone samples.
#pragma once

#include <atomic>
#include <cstdint>

#include "ck/base/standard_bone_table.h"
#include "ck/input/sensor_payload.h"
#include "ck/input/sensor_scale_table.h"

namespace ck {

class SensorBindingTable;

// Receives each completed half-frame: 167 quaternions {w, x, y, z}, accelerations in g and
// angular rates in rad/s. The arrays stay valid until the parser's next call into the receiver.
class IRawPackParsedHandleDelegate {
 public:
  virtual void OnRawPackParsed(int halfFrameId, const float (*quaternions)[4],
                               const float (*accelerations)[3], const float (*gyros)[3]) = 0;

 protected:
  ~IRawPackParsedHandleDelegate() = default;
};

// One sample of every bone.
struct BoneSampleFrame {
  float quaternions[kBoneCount][4];
  float accelerations[kBoneCount][3];  // g
  float angularRates[kBoneCount][3];   // rad/s

  // Identity quaternions, zero vectors.
  void Reset();
  void CopyBone(int to, const BoneSampleFrame& from, int fromBone);
};

// A set of bones, walked in increasing order.
class BoneSet {
 public:
  void Add(int bone) { words_[bone >> 6] |= std::uint64_t{1} << (bone & 63); }
  bool Has(int bone) const { return (words_[bone >> 6] >> (bone & 63)) & 1u; }
  void AddAll();
  void Clear() { words_[0] = words_[1] = words_[2] = 0; }
  BoneSet& operator|=(const BoneSet& other) {
    for (int w = 0; w < 3; ++w) words_[w] |= other.words_[w];
    return *this;
  }
  bool operator==(const BoneSet& other) const {
    return words_[0] == other.words_[0] && words_[1] == other.words_[1] &&
           words_[2] == other.words_[2];
  }
  // The bones of this set that are not in the other.
  BoneSet Without(const BoneSet& other) const {
    BoneSet rest;
    for (int w = 0; w < 3; ++w) rest.words_[w] = words_[w] & ~other.words_[w];
    return rest;
  }
  template <typename F>
  void ForEach(F&& f) const {
    for (int w = 0; w < 3; ++w) {
      for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
        f(64 * w + __builtin_ctzll(bits));
      }
    }
  }

 private:
  std::uint64_t words_[3] = {};
};

class RawDataParse {
 public:
  RawDataParse();
  ~RawDataParse();
  RawDataParse(const RawDataParse&) = delete;
  RawDataParse& operator=(const RawDataParse&) = delete;

  // One 37-byte sensor packet and the bone its sensor is bound to. A packet of another device
  // frame id than the one being collected completes that frame and hands on its two halves.
  void OnRawPacket(const std::uint8_t* packet, int bone);

  // The half-frames collected so far go to the receiver (raw playback, after a block).
  void EmitBufferedFrames();
  // Fills unbound bones of the current frame and hands it on with the current frame id.
  void EmitCurrentFrame();
  // One decoded sample into the current frame; nothing is handed on.
  void PushSensorSample(int frameId, const float quat[4], const std::int16_t acc[3],
                        const std::int16_t gyro[3], int bone);

  // No frame id, every bone lost, identity quaternions and zero vectors in all three buffers.
  void Reset();
  // No frame id; the buffers are kept, so the next packet starts a frame without a hand-over.
  void ClearFrameId() { frameId_ = -1; }
  // Loads all three buffers (restoring a saved solver state).
  void SetState(const float quats[][4], const float acc[][3], const float gyro[][3]);

  void SetDelegate(IRawPackParsedHandleDelegate* receiver) { receiver_ = receiver; }
  void SetScaleTable(const SensorScaleTable* table) { scaleTable_ = table; }
  void SetBindingTable(const SensorBindingTable* table) { bindingTable_ = table; }
  // While the flag is non-zero (raw playback feeds a file), frames are completed but kept.
  void SetFeedingFlag(const std::atomic<int>* feeding) { feeding_ = feeding; }
  void SetHalfFrequencyMode(bool on) { halfFrequency_ = on; }
  void SetLostDataFitting(bool on) { lostDataFitting_ = on; }

  bool HalfFrequencyMode() const { return halfFrequency_; }
  bool LostDataFitting() const { return lostDataFitting_; }
  int FrameId() const { return frameId_; }
  const BoneSampleFrame& CurrentFrame() const { return current_; }

 private:
  bool CanHandOver() const;
  void MarkAllLost();
  void FinishFrame();
  void HandOverHalves();
  // Copies the half into the current frame and fills its unbound bones from their neighbours.
  void FillUnboundBones(const BoneSampleFrame& half);
  void FillUnboundBonesOfCurrent();
  bool IsUnbound(int bone) const;
  // Plans the copies that fill unbound bones anew when the binding has changed since the last
  // plan.
  void PlanFill();
  bool FillPlanHolds() const;
  void HandOver(int frameId);
  // Refills the lost bones of both halves from the current frame.
  void RefillLostBones();

  IRawPackParsedHandleDelegate* receiver_ = nullptr;
  const SensorScaleTable* scaleTable_ = nullptr;
  LastGoodQuaternions lastGood_;
  bool lost_[kBoneCount];
  // The bones whose lost flag is clear, in the order they arrived.
  std::uint8_t received_[kBoneCount];
  int receivedCount_ = 0;
  BoneSet receivedSet_;  // the same bones as a set
  // The bones at which a half may hold another value than the current frame, besides the bones
  // received in the frame being collected: a frame change refills only these, not whole halves.
  BoneSet apart_;
  DecodedSample scratch_[2];
  int frameId_ = -1;
  std::atomic<bool> lostDataFitting_{false};  // kept for the client; parsing does not read it
  const SensorBindingTable* bindingTable_ = nullptr;
  const std::atomic<int>* feeding_ = nullptr;
  // Filling unbound bones, planned once per binding: the copies in order, the bones they write,
  // and whether each copy reads only bones that no copy writes or that an earlier copy wrote
  // (then the filled frame does not depend on what the written bones held before).
  struct FillStep {
    std::uint8_t to, from;
    std::uint16_t toVector, fromVector;  // byte offsets of the bones' acceleration and rate
  };
  FillStep fillSteps_[64];
  int fillStepCount_ = 0;
  BoneSet fillTargets_;
  bool fillOverwritesTargets_ = false;
  const SensorBindingTable* fillTable_ = nullptr;
  std::uint64_t fillStamp_ = 0;
  bool fillPlanned_ = false;
  BoneSampleFrame halfA_;    // samples 1 of the device frame being collected
  BoneSampleFrame halfB_;    // samples 2
  BoneSampleFrame current_;  // what was last handed on
  std::atomic<bool> halfFrequency_{false};
};

}  // namespace ck
