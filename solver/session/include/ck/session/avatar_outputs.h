// An avatar's outputs: the BVH format and skeleton, the placement of the BVH root, the output
// sequence of each solved frame (callbacks, the 3D player, the running file exports) and the
// file exports themselves.
//
// A frame goes through OnCalculatedFrame, or through PostProcessFrame when the client finishes it
// after the calculated-notify callback.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CkLib/ck_outputs.h"
#include "ck/base/vector_math.h"
#include "ck/output/bone_transform_set.h"
#include "ck/output/bvh_data_convert.h"
#include "ck/output/bvh_joint_node.h"
#include "ck/output/bvh_packet.h"
#include "ck/output/calc_frame_builder.h"
#include "ck/output/data_export_bvh_file.h"
#include "ck/output/data_export_calculated_data.h"
#include "ck/output/data_export_raw_text.h"
#include "ck/output/output_texts.h"
#include "ck/session/gesture_recogniser.h"
#include "ck/solving/calculated_frame.h"
#include "ck/solving/kalmansteps.h"
#include "ck/solving/stored_frame.h"
#include "stagelet/stageplay_records.h"

namespace ck {

class Avatar;
class MultiAvatarManager;
class StageplayWrapper;

class AvatarOutputs final : public ICalculatedFrameHandleDelegate {
 public:
  AvatarOutputs(Avatar& avatar, MultiAvatarManager& manager);
  AvatarOutputs(const AvatarOutputs&) = delete;
  AvatarOutputs& operator=(const AvatarOutputs&) = delete;

  // The output sequence of one frame, in its fixed order.
  void OnCalculatedFrame(CalculatedFrame* frame) override;
  // BVH channel values, BVH data every ratio-th frame, BVH file export.
  void PostProcessFrame(int frameIndex);
  // Not null once a frame was solved; the frame stays valid until the next one.
  const CalculatedFrame* LastFrame() const { return lastFrame_; }
  // While set, stored frames are re-solved without output.
  void SetOutputsSuppressed(bool on) { outputsSuppressed_ = on ? 1 : 0; }

  // Position channels on every joint or the root only, and the rotation order.
  void SetBvhFormat(int withDisplacement, int rotationOrder);
  // Re-lays the BVH data frame for the node count and the library's reference switch.
  void ConfigureBvhPacket(int withDisplacement);
  // The current format re-applied and the hierarchy text sent to the player.
  void RebuildBvhOutput();
  void SendHierarchyTextToPlayer();
  int BvhWithDisplacement() const { return withDisplacement_; }
  int BvhNodeCount() const { return bvhNodeCount_; }
  int ChannelCount() const { return channelCount_; }
  // The hierarchy text of the current skeleton; rebuilt only when the skeleton changes.
  const char* HierarchyText() const { return hierarchyText_.c_str(); }
  const Eigen::Vector3f* BoneOffsets() const { return boneOffsets_.data(); }
  const Eigen::Vector3f* TPoseOffsets() const { return tposeOffsets_.data(); }
  int TPoseOffsetCount() const { return tposeOffsetCount_; }
  const BvhJointNode* Skeleton() const { return skeleton_.get(); }
  const BvhPacket& Packet() const { return bvhPacket_; }
  const BVHDataConvert& Converter() const { return converter_; }
  void SetPlayerBridge(StageplayWrapper* bridge) { playerBridge_ = bridge; }

  // The BVH channels of a calculation data record (the segments' state, then the quaternions).
  void ConvertCalculatedRecord(const double (*segments)[6], const float (*quaternions)[4]);
  // The BVH channels at the T-pose: every joint at its T-pose offset, none turned, until the next
  // frame lays them out.
  void ShowTPose();
  // Placement of the BVH root: moving, its speed, spinning with the origin, an offset, a turn of
  // the facing direction (radians).
  void EnableBvhMoving(int on);
  void SetBvhMovingSpeed(float speed);
  void EnableSpinWithOrigin(int on);
  void SetAdjustPosition(float x, float y, float z);
  void SetFaceRotation(double radians);

  // File exports (avatar_exports.cpp). Start (stop 0): the new file's path, or null with the
  // exporter's error. Stop: null.
  // BVH motion: "BVHData_WithDisp_NN" or "BVHData_NN" (NN = index + 1).
  const char* ControlBvhExport(int stop);
  // Calculation data: "CalculationData_NN".
  const char* ControlCalculationExport(int stop);
  // One sensor's packets as text: "RawData_Txt_Avatar_of_II_SensorSSS" (II = index); error 303
  // when no bone carries the sensor.
  const char* ControlRawTextExport(int stop, int sensorId);
  // Every packet routed to this avatar, bound sensor or not, while the raw text export runs.
  void PushRawTextPacket(const std::uint8_t* packet);
  // Closes the running BVH motion file; its finishing work, to run outside the frame road lock.
  std::optional<BvhFileFinish> CloseBvhMotion();

  // Single steps of a frame's output sequence, which OnCalculatedFrame runs in its order; each
  // also runs alone (avatar_frame.cpp).
  void EmitContactData(CalculatedFrame* frame);
  void EmitCentreOfMassText(const float centre[3]);
  void EmitCalculationFrame(CalculatedFrame* frame);
  void UpdatePlayer(CalculatedFrame* frame);

  // What the other roles change in the BVH output.
  // The converter lays frames out for the combination mode and body dimensions (settings).
  void SetCombinationMode(int mode) { converter_.SetCombinationMode(mode); }
  void SetBodyDimensions(const BodyDimensions& dims) { converter_.SetBodyDimensions(dims); }
  // Smoothing of the BVH positions and the root's origin (solving).
  void EnableBvhSmoothing(bool on) { converter_.EnableSmoothing(on); }
  void ZeroBvhOrigin() { converter_.ZeroOrigin(); }
  // The current format re-applied after the body changed (settings, calibration).
  void RebuildCurrentFormat() { SetBvhFormat(withDisplacement_, rotationOrder_); }
  void SetBvhFrameTime(double seconds) { bvhExporter_.SetFrameTime(seconds); }
  // The calibration reference of the bone transforms, from the two per-bone direction sets.
  void SetCalibrationReference(const Eigen::Vector3f first[], const Eigen::Vector3f second[]);
  // The skeleton whose prop joints the props role adds, moves and removes, and a bone's T-pose
  // offset; the output follows at the next RebuildBvhOutput.
  BvhJointNode& MutableSkeleton() { return *skeleton_; }
  void SetBoneOffset(int bone, const Eigen::Vector3f& offset);
  // Stored frames of a recording (stored-frames role).
  int OutputsSuppressed() const { return outputsSuppressed_; }
  // Reverse playback of a stored frame: its values to the player only (laid out in view).
  void ShowReplayedFrame(StoredFrame& stored, UnpackedFrame& view);
  // The channel values and tables of a processed recording go.
  void ClearFrameValues();
  // Nothing may keep pointing into frames that go: a last frame that the solver does not hold is
  // forgotten.
  void ForgetStoredLastFrame();

 private:
  // Only the avatar renumbers it.
  friend class Avatar;

  // Steps of the output sequence (avatar_frame.cpp).
  void UpdateFootLock(CalculatedFrame* frame);
  void ComputeCentreOfMass(CalculatedFrame* frame);
  void UpdateBoneTransforms(CalculatedFrame* frame);
  void StateFromJointPositions(CalculatedFrame* frame);
  void EmitBodySwingAndGestures(CalculatedFrame* frame);
  void ConvertBvhFrame(CalculatedFrame* frame);
  void SendBvhData(int frameIndex);
  void UpdatePropTrackers(CalculatedFrame* frame);
  void EmitPropData(CalculatedFrame* frame);
  void FillFeetBlock(const CalculatedFrame& frame);
  // Bone lengths the skeleton offsets are computed from: the solver's part tables.
  SegmentLengths BvhSegmentLengths() const;
  void SetAvatarIndex(int index) { rawTextExporter_.SetAvatarIndex(index); }

  Avatar& avatar_;
  MultiAvatarManager& manager_;
  int outputsSuppressed_ = 0;
  const CalculatedFrame* lastFrame_ = nullptr;
  GestureRecogniser gestures_;
  BoneTransformSet boneTransforms_;

  // BVH output and data frames.
  std::unique_ptr<BvhJointNode> skeleton_;
  std::array<Eigen::Vector3f, kBoneCount> boneOffsets_ = zeroVectors<kBoneCount>();
  std::array<Eigen::Vector3f, kBoneCount> tposeOffsets_ = zeroVectors<kBoneCount>();
  int tposeOffsetCount_ = 0;
  std::string hierarchyText_;
  int withDisplacement_ = 1;
  int rotationOrder_ = kDefaultRotationOrder;
  int bvhNodeCount_ = kBvhBodyJointCount;
  int channelCount_ = kBvhBodyJointCount * 6;
  std::array<float, kMaxBvhChannels + bvh_header::kReferenceFloats> bvhValues_{};
  // Player outputs: one contact mark per BVH node, the node of each contact bone, the feet block.
  std::vector<int> contactPerNode_;
  std::array<int, 5> contactBoneNodes_{};
  std::array<Commora::BVH_STICKCONTACT, 2 * kFootPointCount> feetBlock_{};
  StageplayWrapper* playerBridge_ = nullptr;
  BVHDataConvert converter_;
  BvhPacket bvhPacket_;
  CalcFrameBuilder calcFrameBuilder_;
  // File exports; each keeps what it writes with (hierarchy, scale table) from its own start,
  // so that closing one never reaches back into the avatar.
  DataExportBvhFile bvhExporter_;
  DataExportCalculatedData calcExporter_;
  DataExportRawText rawTextExporter_;
  char outputText_[kOutputTextCapacity] = {};
};

}  // namespace ck
