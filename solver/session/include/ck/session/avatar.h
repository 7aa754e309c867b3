// One solved body (actor): its sensor binding and the chain that turns its packets into outputs.
//
// The code is split by role: avatar.cpp life cycle, avatar_input.cpp packet and sample input,
// avatar_frame.cpp the per-frame output sequence, avatar_outputs.cpp the BVH format and the
// outputs of a solved frame, avatar_calibration.cpp pose calibration, avatar_settings.cpp
// settings and queries, avatar_recorded_setup.cpp the set-up a raw recording stored.
//
// Callers change the avatar through its operations; its parts are shown read-only.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CkLib/ck_library.h"
#include "CkLib/ck_outputs.h"
#include "CkLib/ck_solver.h"
#include "ck/input/raw_data_parse.h"
#include "ck/input/sensor_binding_table.h"
#include "ck/input/sensor_payload.h"
#include "ck/input/sensor_scale_table.h"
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
#include "ck/solving/body_model.h"
#include "ck/solving/calculated_frame.h"
#include "ck/solving/foot_lock.h"
#include "ck/solving/kalmansteps.h"
#include "ck/solving/prop_tracker.h"
#include "ck/solving/segment_mass_table.h"
#include "ck/solving/state_tester.h"
#include "ck/solving/stored_frame.h"
#include "stagelet/stageplay_records.h"

namespace testsupport {
struct AvatarProbe;
}

namespace ck {

class MultiAvatarManager;
class StageplayWrapper;
struct AvatarSetupRecord;

// Which parts of an avatar's set-up a raw recording's revision stores.
struct RecordedSetupContents {
  bool calibrationSamples = false;
  bool bodyDimensions = false;
  bool orthogonalDirections = false;  // directions made orthogonal after reading (older files)
  bool integralState = false;
  bool props = false;
};

// Sensor combination modes: which part of the body carries sensors.
enum CombinationMode : int {
  kArmOnly = 0,
  kUpperBody = 1,
  kFullBody = 2,
  kLowerBody = 3,
};

class Avatar final : public IRawPackParsedHandleDelegate,
                     public ICalculatedFrameHandleDelegate,
                     public ICalibrationProgressDelegate,
                     public IPropParents {
 public:
  static constexpr int kMaxNameLength = 31;

  Avatar(MultiAvatarManager& manager, int index);
  ~Avatar();
  Avatar(const Avatar&) = delete;
  Avatar& operator=(const Avatar&) = delete;

  // --- Identity (avatar.cpp) ---
  int Index() const { return index_; }
  void SetIndex(int index) {
    index_ = index;
    rawTextExporter_.SetAvatarIndex(index);
  }
  const char* Name() const { return name_; }
  // Error 503 for a name of 32 characters or more; returns 0 when renamed.
  int SetName(const char* name);

  // --- What the parts show; they change only through the avatar's operations ---
  const SensorBindingTable& Binding() const { return binding_; }
  const SensorScaleTable& ScaleTable() const { return scaleTable_; }
  const StateTester& ReceivingStatus() const { return stateTester_; }
  const Kalmansteps& Solver() const { return *solver_; }
  const BodyModel& GetBodyModel() const { return *bodyModel_; }
  const RawDataParse& Parser() const { return *parser_; }
  const BVHDataConvert& Converter() const { return converter_; }
  const BvhJointNode* Skeleton() const { return skeleton_.get(); }

  // --- Input (avatar_input.cpp) ---
  // Sensor 0 unbinds the bone.
  void BindSensor(int bone, int sensorId);
  void UnbindSensor(int bone);
  void ClearBinding();
  void SetAcceleratorType(int bone, int type);
  // One packet of a bone counted for the receiving status; the counters back to zero.
  void CountReceived(int bone);
  void ResetReceivingCounters();
  // One CRC-checked 37-byte sensor packet routed to this avatar.
  void OnDevicePacket(const std::uint8_t* packet);
  // One decoded sample; -1 when its sensor is bound to no bone.
  int PushSensorSample(int frameId, const SensorData* sample);
  // The parser finishes its current frame now.
  void EmitCurrentFrame();
  // The parser hands over the half-frames it has collected.
  void EmitParsedFrames();
  void OnRawPackParsed(int halfFrameId, const float (*quaternions)[4],
                       const float (*accelerations)[3], const float (*gyros)[3]) override;

  // --- Per-frame output sequence (avatar_frame.cpp) ---
  void OnCalculatedFrame(CalculatedFrame* frame) override;
  // BVH channel values, BVH data every ratio-th frame, BVH file export.
  void PostProcessFrame(int frameIndex);
  void SendBvhData(int frameIndex);
  void EmitContactData(CalculatedFrame* frame);
  void EmitCentreOfMassText(const float centre[3]);
  void EmitCalculationFrame(CalculatedFrame* frame);
  void EmitBodySwingAndGestures(CalculatedFrame* frame);
  void UpdatePropTrackers(CalculatedFrame* frame);
  void EmitPropData(CalculatedFrame* frame);
  void UpdatePlayer(CalculatedFrame* frame);
  // Not null once a frame was solved; the frame stays valid until the next one.
  const CalculatedFrame* LastFrame() const { return lastFrame_; }
  void SetLastFrame(const CalculatedFrame* frame) { lastFrame_ = frame; }

  // --- BVH format and output (avatar_outputs.cpp) ---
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
  const BvhPacket& Packet() const { return bvhPacket_; }
  void SetPlayerBridge(StageplayWrapper* bridge) { playerBridge_ = bridge; }
  // The BVH channels of a calculation data record (the segments' state, then the quaternions).
  void ConvertCalculatedRecord(const double (*segments)[6], const float (*quaternions)[4]);
  // Placement of the BVH root: moving, its speed, spinning with the origin, an offset, a turn of
  // the facing direction (radians); back to the origin.
  void EnableBvhMoving(int on);
  void SetBvhMovingSpeed(float speed);
  void EnableSpinWithOrigin(int on);
  void SetAdjustPosition(float x, float y, float z);
  void SetFaceRotation(double radians);
  // While set, stored frames are re-solved without output.
  void SetOutputsSuppressed(bool on) { outputsSuppressed_ = on ? 1 : 0; }

  // --- File exports (avatar_exports.cpp) ---
  // Start (stop 0): the new file's path, or null with the exporter's error. Stop: null.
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
  // The solver's root position and integral state (into a zeroed record), read under the frame
  // mutex so that a recording started from the client's thread never sees half a frame.
  void CaptureSolverSnapshot(Eigen::Vector3f* rootPosition, IntegralState* state);

  // --- Stored frames and contact editing (avatar_stored_frames.cpp) ---
  int StoredFrameCount() const { return storedCount_.load(); }
  // A frame of a pre-calculation could not be stored because memory ran out.
  bool StoringFailed() const { return storingFailed_; }
  // Null outside 0..count-1.
  StoredFrame* StoredFrameAt(int index);
  // Only the frames go (before a recording is pre-calculated again).
  void DropStoredFrames();
  // The frames and every per-frame state of a processed recording go.
  void ClearStoredFrames();
  // The solver (and before frame 0 the parser) as they stood before stored frame index + 1;
  // -1 restores the recorded integral state.
  int RestoreStateBeforeFrame(int index);
  // Contact edits of stored frames, each re-solved from the frame before; 0, or 701 for a frame
  // outside the stored frames (both ends of a range are checked before anything changes).
  int EditContact(int frame, int bone, int state);
  int BatchEditContact(int start, int end, int bone, int state);
  int ResetContactEdit(int frame, int bone);
  int BatchResetContactEdit(int start, int end, int bone);
  int GetContactStatus(int frame, int bone, int* out);
  // Drops the edits of start..end and re-solves them without output; the end is limited to the
  // stored frames, a start outside them gives 701.
  int ResolveFrameRange(int start, int end);
  // Unedited bones remember their contact as the computed one.
  void CommitContactFlags(int start, int end);
  void DebounceContacts(int start, int end, int level);
  // Playback: shows a stored frame (re-solved in the solved modes) with every output.
  void ResolveStoredFrame(int index);
  // Reverse playback: the stored result to the player only, no solve and no callback.
  void ReplayStoredFrame(int index);
  // Error 20 outside the stored frames; the solver's own state is not changed.
  int PlaceFeetFromStoredFrame(int index);
  // This avatar's block of the ".fcd" frame-state file.
  bool WriteFrameState(std::FILE* file);
  bool ReadFrameState(std::FILE* file, std::uint64_t version);
  // The solver state recorded with a raw file, restored before its first frame.
  const IntegralState& SavedIntegralState() const { return integralState_; }
  void SetSavedIntegralState(const IntegralState& state) { integralState_ = state; }
  void RestoreSavedIntegralState() { RestoreIntegralState(&integralState_); }
  Eigen::Vector3f RecordingRootPosition() const { return recordingRootPosition_; }

  // --- Props (avatar_props.cpp); slots 0..6 are bones 160..166, others are ignored ---
  // Sensor 0 unbinds the slot's bone.
  void SetPropSensor(int slot, int sensorId);
  void GetPropInfo(int slot, PropInfo* out) const;
  // Parent first (when it changes), then sensor and name.
  void SetPropInfo(int slot, const PropInfo& info);
  // Moves the prop's joint in the skeleton while the slot is part of the BVH.
  void SetPropParent(int slot, int parent);
  // Adds or removes the prop's joint under its parent's; false with error 403 when the parent
  // has no joint (the wish is kept and honoured by a later parent).
  bool SetPropAsBvhPart(int slot, int inBvh);
  void SetPropInstallationPosition(int slot, const PropPosition& pos);
  void GetPropInstallationPosition(int slot, PropPosition* out) const;
  int PropParentBone(int slot) const override;
  int PropSensorId(int slot) const override;
  const PropTracker& Prop(int slot) const { return props_[static_cast<std::size_t>(slot)]; }

  // --- Calibration (avatar_calibration.cpp) ---
  // The result of the pose check; when allowed, the avatar collects samples of the pose.
  int StartPoseCalibration(int pose);
  void OnCalibrationProgress(int pose, double fraction) override;
  void ResetCalibrationSteps();
  bool IsCalibrationStepDone(int pose) const;
  // 1 when the calibration file of this avatar index was written (error 7 when it could not be);
  // 0 without writing while no app data folder is set.
  int SaveCalibrationFile();
  // Applies the calibration file of this avatar index: 0, or error 6 (missing) or 16 (not a
  // sound calibration file). A file that carries another index is ignored.
  int LoadCalibrationFile();
  // Body, calibration, binding, solver parameters, integral state and props as a raw recording
  // stored them; `has` says which of them the file's revision carries.
  void ApplyRecordedSetup(const AvatarSetupRecord& record, const RecordedSetupContents& has);
  // Suit type of the body model, and where its calibration progress goes (the avatar itself).
  void SetSuitType(int type);
  // The calibration record: body model results, index, name and body dimensions.
  void FillCalibrationRecord(CalibrationData* out);
  // Body dimensions, name and body model from the record (its index is not read), then the
  // solver, the BVH output and the bone transforms follow the new calibration.
  void ApplyCalibrationRecord(const CalibrationData& record);
  // The solver and the BVH output take the body model's calibration.
  void ApplyCalibrationData();
  // The calibration reference of the bone transforms, from the two per-bone direction sets.
  void SetCalibrationReference(const Eigen::Vector3f first[], const Eigen::Vector3f second[]);
  bool IsCalibrating() const { return calibrating_ != 0; }
  int CalibrationPose() const { return calibrationPose_; }
  std::uint32_t CalibratedSteps() const { return calibratedSteps_; }
  void SetCalibratedSteps(std::uint32_t mask) { calibratedSteps_ = mask; }

  // --- Settings and queries (avatar_settings.cpp) ---
  int CombinationMode() const { return combinationMode_.load(); }
  void SetSensorCombinationMode(int mode);
  // Stores the dimensions, derives the hand scale and hands them to the solver.
  void SetBodyDimensions(const BodyDimensions& dims);
  // The dimensions as the solver's split gives them back.
  void GetBodyDimensions(BodyDimensions* out);
  // Palm length over the default palm: how much the finger bones are scaled.
  float HandScale() const { return handScale_; }
  void SetSolverParams(const KalmanParams& params);
  // Stiffness levels (0..1) turned into the solver's parameters.
  void SetJointStiffness(float stiffness);
  void SetStepStiffness(float stiffness);
  void SetStepConstraint(float level);
  void SetPDamping(float value);
  void SetSpineFactors(float factorA, float factorB);
  const KalmanParams* SolverParams() { return solver_->GetKalmanParams(); }
  void SetFrequency(int hz);
  // The BVH file's frame time: that of the frames it receives (the data rate, halved in
  // half-frequency mode).
  void UpdateBvhFrameTime();
  int DataAcquisitionFrequency() { return solver_->GetKalmanParams()->frequency; }
  float GroundHeight() { return solver_->GetKalmanParams()->tcrrr; }
  void SetGroundHeight(float height) { solver_->GetKalmanParams()->tcrrr = height; }
  // 0 off, 1 and 2 the two modes of the solver's magnetic immunity; 3 or more: error 22.
  int SetMagneticImmuneLevel(int level);
  void SetHalfFrequencyMode(int on);
  void EnableLostDataFitting(int on);
  void ResetParser();
  void ClearParserFrameId();
  void SetMassShowing(int on) { massShowing_ = on; }
  int MassShowing() const { return massShowing_; }
  void GetCalculatedData(CalculatedData* out) const;
  Eigen::Vector3f GetCentreOfMass() const;
  void GetFeetPoints(FeetPoints* out) const;
  void GetExcessFrameData(const IntegralState* in, void* out) const;
  // The two angles last given to RotateModel.
  void GetPitchAndRoll(double* pitch, double* roll) const;
  // Tilts the calibrated leg directions; nothing while uncalibrated.
  void RotateModel(double a, double b);
  // Length of a bone of the skeleton; error 404 and 0 for a prop slot without a sensor.
  float GetBoneLength(int bone);

  // --- Solver operations (avatar_solver.cpp) ---
  void ResetFootLock() { footLock_->Reset(); }
  void EnableClimbContact(int on);
  void ResetClimbContact();
  void ClearIntegralState();
  // Hips back at the origin, feet free: the solver, the BVH root and the foot lock.
  void ZeroOutPosition();
  // The last input frame and the solver's state into record / back out of it.
  void CaptureIntegralState(IntegralState* record);
  void RestoreIntegralState(const IntegralState* record);
  int IntegralStateVersion() const { return solver_->Snapshot().Version(); }
  void SetIntegralStateVersion(int version) { solver_->SetIntegralStateVersion(version); }
  // Contact bones 0, 3, 6, 10 and 14; any other bone: error 21 (and result 0 for the getter).
  int GetPrevFrameContactState(int bone);
  int SetNextFrameContactState(int bone, int state);
  void ZeroOutSolverPosition(const Eigen::Vector3f& offset);
  void SetSolverStateVector(const double values[]);
  Eigen::Vector3f GetDisplacementError(int segment) const {
    return solver_->Contacts().DisplacementCorrection(segment);
  }
  void EnableSmoothing(int on);
  void ResetSmoothing();
  int IsSmoothingEnabled() { return solver_->GetSmoothingFilter()->Enabled(); }
  void SetSmoothWindows(const SmoothingFilter::Windows& windows);
  SmoothingFilter::Windows GetSmoothWindows() {
    return solver_->GetSmoothingFilter()->GetWindows();
  }

 private:
  // Tests change parts through the probe; nothing else reaches them.
  friend struct ::testsupport::AvatarProbe;

  // Bone lengths the skeleton offsets are computed from: the solver's part tables.
  SegmentLengths BvhSegmentLengths() const;
  // Bit k set while prop slot k has a sensor.
  unsigned PropsWithSensor() const;
  void FillFeetBlock(const CalculatedFrame& frame);

  // Steps of the output sequence whose work lives with other parts of the library.
  void CaptureIntegralState() { CaptureIntegralState(&integralState_); }
  void StoreFrame(CalculatedFrame* frame);
  void UpdateStoredFrame(CalculatedFrame* frame);
  void UpdateFootLock(CalculatedFrame* frame);
  void ComputeCentreOfMass(CalculatedFrame* frame);
  void UpdateBoneTransforms(CalculatedFrame* frame);
  void StateFromJointPositions(CalculatedFrame* frame);
  void ConvertBvhFrame(CalculatedFrame* frame);
  // Whether the contacts of a replayed recording's stored frames replace detection.
  static bool ContactsFromStoredFrames(const void* avatar);
  void DropStoredFramesLocked();
  void SolveStoredFrame(StoredFrame& stored);
  void EditStoredContact(StoredFrame& stored, int bone, int state);
  void ResetStoredContact(StoredFrame& stored, int bone);
  // Builds the record of a frame that is not solved (arm-only and upper-body modes).
  CalculatedFrame* SensorOnlyFrame(int halfFrameId, const float (*quaternions)[4],
                                   const float (*accelerations)[3], const float (*gyros)[3]);

  static std::array<PropTracker, kPropSlotCount> MakePropTrackers();

  MultiAvatarManager& manager_;
  std::array<PropTracker, kPropSlotCount> props_ = MakePropTrackers();
  StoredFrameList storedFrames_;
  std::atomic<int> storedCount_{0};
  // A frame could not be stored (memory ran out) since the frames were last dropped.
  bool storingFailed_ = false;
  // The stored frame being re-solved, whose results go back into it; -1 outside a re-solve.
  int resolvingStoredFrame_ = -1;
  Eigen::Vector3f recordingRootPosition_ = Eigen::Vector3f::Zero();
  const float (*lastQuaternions_)[4] = nullptr;
  const float (*lastAccelerations_)[3] = nullptr;
  const float (*lastAngularRates_)[3] = nullptr;
  // The last input is the one in integralState_ (restored from a saved state), not a frame's.
  bool lastInputInSavedState_ = false;
  std::atomic<int> combinationMode_{kFullBody};
  std::atomic<int> calibrating_{0};
  std::atomic<int> calibrationPose_{0};
  // Previous decoded orientation of each sensor for the raw-sensor output.
  LastGoodQuaternions quaternionStates_;
  int index_;
  char name_[260] = {};
  BodyDimensions bodyDimensions_{};
  float handScale_ = 1.0f;
  SegmentMassTable massTable_;
  SensorBindingTable binding_;
  SensorScaleTable scaleTable_;
  StateTester stateTester_;
  std::unique_ptr<BodyModel> bodyModel_;
  std::unique_ptr<Kalmansteps> solver_;
  std::unique_ptr<RawDataParse> parser_;
  GestureRecogniser gestures_;
  std::unique_ptr<FootLock> footLock_;
  BoneTransformSet boneTransforms_;
  // The solver state saved with a raw recording and restored before its first frame.
  IntegralState integralState_{};
  int outputsSuppressed_ = 0;
  // The record behind frames that are not solved; owned here so that the last frame outlives
  // the call that made it.
  CalculatedFrame sensorOnlyFrame_;
  const CalculatedFrame* lastFrame_ = nullptr;
  std::uint32_t calibratedSteps_ = 0;
  std::atomic<int> massShowing_{1};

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
  // Packet and sample calls in flight, waited for before the parser goes away.
  std::atomic<int> inputCallsInFlight_{0};
};

}  // namespace ck
