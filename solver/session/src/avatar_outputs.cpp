// The avatar's outputs of a solved frame: BVH channel values and data frames, contact data, the
// centre-of-mass text, the calculation data frame, the 3D player and the BVH format behind them.
#include "ck/session/avatar_outputs.h"

#include <algorithm>

#include "ck/output/contact_data.h"
#include "ck/output/output_texts.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/session/stageplay_wrapper.h"

namespace ck {
namespace {

// Placed in a coordinate the player must not draw: no data for that point this frame.
constexpr float kNoFootPoint = 88888888.0f;
// Marks a centre of mass that is not to be shown, as kNoFootPoint does for the feet.
constexpr float kNoCentreOfMass = 888888.0f;

// Flags of 5, binary 101, are true for b of 0 and 2 and false for 1. The bit number must lie
// between 0 and 31.
bool bit(std::uint32_t flags, int b) { return ((flags >> b) & 1u) != 0; }

}  // namespace

// Takes references and pointers from the avatar's solving, calibration, input, props and settings,
// so these have to exist before the outputs are built.
AvatarOutputs::AvatarOutputs(Avatar& avatar, MultiAvatarManager& manager)
    : avatar_(avatar), manager_(manager), skeleton_(BuildBvhSkeleton()) {
  bvhPacket_.SetName(avatar_.Name());
  // Reads the text at the time of the request, so an export opened after a format change gets the
  // new hierarchy.
  bvhExporter_.SetHierarchySource([this] { return hierarchyText_; });
  const Kalmansteps& solver = avatar_.Solving().Solver();
  bvhExporter_.SetFrameTime(solver.GetKalmanParams()->framePeriod);
  rawTextExporter_.SetAvatarIndex(avatar_.Index());
  ConverterLinks links;
  links.solver = &solver;
  links.bodyModel = &avatar_.Calibration().GetBodyModel();
  links.binding = &avatar_.Input().Binding();
  // Passed as addresses and not as values, so that flipping a switch later reaches the converter
  // without linking it again.
  links.fingerAntiJoint = &manager_.Switches().fingerAntiJoint;
  links.fingerGameMode = &manager_.Switches().fingerGameMode;
  // The converter keeps working on this table while SetBvhFormat refills it, so the storage must
  // stay where it is.
  links.boneOffsets = boneOffsets_.data();
  links.props = avatar_.Props().Trackers();
  boneTransforms_.SetProps(&avatar_.Props());
  converter_.Link(links);
  const AvatarSettings& settings = avatar_.Settings();
  converter_.SetCombinationMode(settings.CombinationMode());
  // The converter's bone lengths start as the avatar's, not as zeros.
  converter_.SetBodyDimensions(settings.Dimensions());
}

// Copies the lengths out of the solver, which holds the ones in use, so that the joint offsets can
// be computed from a plain structure.
SegmentLengths AvatarOutputs::BvhSegmentLengths() const {
  SegmentLengths lengths;
  const Kalmansteps& solver = avatar_.Solving().Solver();
  for (int bone = 0; bone < kPartLengthCount; ++bone) {
    lengths.firstPart[static_cast<std::size_t>(bone)] = solver.Lengths().firstPart[bone];
    lengths.secondPart[static_cast<std::size_t>(bone)] = solver.Lengths().secondPart[bone];
  }
  lengths.hipWidth = solver.Lengths().hipWidth;
  lengths.heelHeight = solver.Lengths().heelHeight;
  lengths.hipHeight = solver.Lengths().hipHeight;
  return lengths;
}

// Rebuilds what depends on the format: joint offsets, rotation order, node and channel counts,
// contact nodes and the hierarchy text. It happens under one hold, so that no frame is written
// with the counts of one format and the offsets of another.
void AvatarOutputs::SetBvhFormat(int withDisplacement, int rotationOrder) {
  {
    const RoadHold frames(manager_);
    withDisplacement_ = withDisplacement;
    rotationOrder_ = rotationOrder;
    const SegmentLengths lengths = BvhSegmentLengths();
    BvhOffsetInputs inputs;
    inputs.lengths = &lengths;
    inputs.handScale = avatar_.Settings().HandScale();
    inputs.withDisplacement = withDisplacement;
    inputs.rotationOrder = rotationOrder;
    // Updates the tree and the bone offset table together. The T-pose offsets below are collected
    // from both, so they have to come after it.
    UpdateBvhJointOffsets(inputs, skeleton_.get(), boneOffsets_.data());
    tposeOffsetCount_ = 0;
    CollectBvhJointOffsets(skeleton_.get(), boneOffsets_.data(), tposeOffsets_.data(),
                           tposeOffsetCount_);
    converter_.SetRotationOrder(rotationOrder);
    avatar_.Props().SetRotationOrder(rotationOrder);
    converter_.SetWithDisplacement(withDisplacement);
    // Counted from the tree itself so that the frame layout always matches what it writes.
    bvhNodeCount_ = std::min(CountBvhJoints(skeleton_.get()), kMaxBvhNodes);
    // Displacement gives each node six channels; without it a node has three and three more are
    // added once. Twenty nodes make 120 channels with displacement and 63 without.
    channelCount_ = withDisplacement ? bvhNodeCount_ * 6 : bvhNodeCount_ * 3 + 3;
    // Sized to the new tree and cleared, because UpdatePlayer hands this array over together with
    // the node count.
    contactPerNode_.assign(static_cast<std::size_t>(bvhNodeCount_), 0);
    for (std::size_t i = 0; i < kContactBones.size(); ++i) {
      // Looked up once per format, so that UpdatePlayer need not search the tree for each frame.
      contactBoneNodes_[i] = FindBvhJointOrder(skeleton_.get(), kContactBones[i]);
    }
    // A text handed out earlier stays untouched while the skeleton it describes is unchanged.
    std::string text = BuildBvhHierarchyText(*skeleton_);
    if (text != hierarchyText_) hierarchyText_ = std::move(text);
    // A running export keeps its own channels; the new count applies to the next one.
    bvhExporter_.SetChannelCount(channelCount_);
  }
  // Uses the node count computed above, so it must follow the block.
  ConfigureBvhPacket(withDisplacement);
}

void AvatarOutputs::ConfigureBvhPacket(int withDisplacement) {
  const RoadHold frames(manager_);
  bvhPacket_.Configure(bvhNodeCount_, withDisplacement, manager_.Switches().bvhWithReference);
}

// Hands over the current hierarchy text, either queued or directly, depending on whether this
// thread already holds the road. Without a bridge or a player nothing happens.
void AvatarOutputs::SendHierarchyTextToPlayer() {
  if (playerBridge_ == nullptr || !playerBridge_->HasPlayer()) return;
  // The player may take its time with the text; it gets a copy that no format change can free.
  // Inside the frame road lock the copy waits until the lock is let go, so that frames of every
  // avatar go on while the player takes its time.
  if (manager_.Road().HeldByThisThread()) {
    playerBridge_->QueueHeaderText(hierarchyText_, static_cast<unsigned>(avatar_.Index()));
    return;
  }
  std::string text;
  unsigned role = 0;
  {
    // Covers just the copy; the call into the player is made after the hold has ended.
    const RoadHold frames(manager_);
    text = hierarchyText_;
    role = static_cast<unsigned>(avatar_.Index());
  }
  playerBridge_->SetHeaderText(text.c_str(), role);
}

// Keeps the format but recomputes its numbers from the solver's present lengths and the hand
// scale. The text is sent second because SetBvhFormat is what renews it.
void AvatarOutputs::RebuildBvhOutput() {
  SetBvhFormat(withDisplacement_, rotationOrder_);
  SendHierarchyTextToPlayer();
}

// Expects the converter's tables to hold this frame already. The channel values written here serve
// the data callback, the file export and, later, the player.
void AvatarOutputs::PostProcessFrame(int frameIndex) {
  WriteFrameValues(*skeleton_, converter_.PositionTable(), converter_.RotationTable(),
                   bvhValues_.data(), static_cast<int>(bvhValues_.size()));
  const int ratio = manager_.Switches().outputFrequencyRatio;
  // A ratio of 2 sends frames 0, 2, 4 and so on. Zero or less sends none, and the test also keeps
  // the remainder from dividing by zero.
  if (ratio > 0 && frameIndex % ratio == 0) SendBvhData(frameIndex);
  // The file takes each processed frame, whatever the output ratio.
  if (bvhExporter_.IsRunning()) bvhExporter_.PushValues(bvhValues_.data(), channelCount_);
}

void AvatarOutputs::SendBvhData(int frameIndex) {
  const auto& callback = manager_.Callbacks().bvhData;
  if (manager_.Switches().bvhDataBroadcast == 0 || !callback) return;
  // Set again for each packet, so that a renamed avatar shows its new name from the next one on.
  bvhPacket_.SetName(avatar_.Name());
  std::uint8_t* header = bvhPacket_.CopyValues(bvhValues_.data());
  bvhPacket_.SetFrameFields(avatar_.Index(), frameIndex, rotationOrder_);
  const bool oldLayout = manager_.Switches().oldBvhHeaderLayout != 0;
  // The fields are filled in the current layout first and then switched for the client. The
  // restore after the callback puts the header back, so that the next packet starts from the
  // current layout again.
  if (oldLayout) bvhPacket_.SwitchToOldHeader();
  callback.function(callback.userData, avatar_.Index(), header, bvhPacket_.Data());
  if (oldLayout) bvhPacket_.RestoreCurrentHeader();
}

void AvatarOutputs::EmitContactData(CalculatedFrame* frame) {
  const auto& callback = manager_.Callbacks().contactData;
  if (!callback) return;
  ContactData data;
  FillContactData(*frame, data);
  // The record lives on the stack, so the client must copy what it wants to keep.
  callback.function(callback.userData, avatar_.Index(), &data);
}

void AvatarOutputs::EmitCentreOfMassText(const float centre[3]) {
  const auto& callback = manager_.Callbacks().centreOfMass;
  if (manager_.Switches().centreOfMassBroadcast == 0 || !callback ||
      avatar_.Settings().CombinationMode() != 2)
    return;
  // The buffer is reused for the next text, so the pointer given to the client does not keep this
  // one.
  FormatCentreOfMassText(outputText_, sizeof outputText_, avatar_.Index(), centre);
  callback.function(callback.userData, avatar_.Index(), outputText_);
}

// Picks the sources the switches ask for, packs them once, and gives the same values to the
// callback and to the file export.
void AvatarOutputs::EmitCalculationFrame(CalculatedFrame* framePointer) {
  const CalculatedFrame& frame = *framePointer;
  const ManagerSwitches& switches = manager_.Switches();
  // The frame's own global orientations are the default; types 1 to 4 replace them, and any other
  // number keeps them.
  const float(*quats)[4] = frame.globalQuaternions;
  switch (switches.calculatedQuaternionType) {
    case 1:
      quats = boneTransforms_.Global();
      break;
    case 2:
      quats = boneTransforms_.Local();
      break;
    case 3:
      quats = converter_.GlobalRotations();
      break;
    case 4:
      quats = converter_.LocalRotations();
      break;
    default:
      break;
  }
  const float(*acc)[3] =
      switches.calculatedAccelerationType == 0 ? frame.accelerations : frame.globalAccelerations;
  const float(*gyro)[3] =
      switches.calculatedGyroType == 0 ? frame.angularRates : frame.globalAngularRates;
  // One missing source drops the record altogether, for the callback as well as for the file.
  if (quats == nullptr || acc == nullptr || gyro == nullptr) return;
  calcFrameBuilder_.FillHeader(avatar_.Index(), avatar_.Name(), frame.frameIndex);
  const auto* segments = reinterpret_cast<const double(*)[6]>(frame.state);
  // The contact flags are reduced to one yes or no per foot, and the prop mask tells the builder
  // which props carry a sensor.
  std::uint8_t* header = calcFrameBuilder_.FillValues(
      segments, quats, acc, gyro, bit(frame.contactFlags, kLeftFoot),
      bit(frame.contactFlags, kRightFoot), avatar_.Props().PropsWithSensor());
  const auto& callback = manager_.Callbacks().calculatedData;
  if (switches.calculatedDataBroadcast == 1 && callback) {
    callback.function(callback.userData, avatar_.Index(), header, calcFrameBuilder_.Values());
  }
  // Independent of the broadcast switch, so a file can be written without a client listening.
  if (calcExporter_.IsRunning()) {
    calcExporter_.PushFloats(calcFrameBuilder_.Values(),
                             static_cast<int>(calcFrameBuilder_.DataCount()));
  }
}

// Prepares the foot points for the player: the left foot's come first, the right foot's after
// them.
void AvatarOutputs::FillFeetBlock(const CalculatedFrame& frame) {
  const int mode = avatar_.Settings().CombinationMode();
  const bool noData = (mode != 2 && mode != 3) || manager_.Switches().reversePlay != 0 ||
                      avatar_.Solving().IsSmoothingEnabled() != 0 ||
                      frame.leftFootPoints == nullptr || frame.rightFootPoints == nullptr;
  if (noData) {
    // Overwrites all points, because the block is kept between frames and would otherwise show the
    // feet of an earlier one.
    for (auto& point : feetBlock_) point = {kNoFootPoint, kNoFootPoint, kNoFootPoint, 0};
    return;
  }
  auto fill = [&](const Eigen::Vector3f* points, int contactPoint, bool inContact,
                  std::size_t first) {
    for (int i = 0; i < kFootPointCount; ++i) {
      const Eigen::Vector3f p = converter_.ToOutputPosition(points[i], 0.0f);
      // At most one point per foot is marked. With contact point 2 and the foot in contact, entry
      // first + 2 gets 1 and the others 0; without contact all get 0.
      feetBlock_[first + static_cast<std::size_t>(i)] = {
          p.x(), p.y(), p.z(), (i == contactPoint && inContact) ? 1u : 0u};
    }
  };
  fill(frame.leftFootPoints, frame.leftFootContactPoint, bit(frame.contactFlags, kLeftFoot), 0);
  fill(frame.rightFootPoints, frame.rightFootContactPoint, bit(frame.contactFlags, kRightFoot),
       kFootPointCount);
}

// Sends the BVH values that were written last, so WriteFrameValues has to run for this frame
// beforehand.
void AvatarOutputs::UpdatePlayer(CalculatedFrame* framePointer) {
  const CalculatedFrame& frame = *framePointer;
  if (playerBridge_ == nullptr || manager_.Switches().rendering == 0) return;
  // Contacts are set one by one below, so those of the previous frame must be cleared first.
  std::fill(contactPerNode_.begin(), contactPerNode_.end(), 0);
  for (std::size_t i = 0; i < kContactBones.size(); ++i) {
    const int node = contactBoneNodes_[i];
    // The range test guards the array: a node number below zero or past the capped node count is
    // left out.
    if (node >= 0 && node < bvhNodeCount_ && bit(frame.contactFlags, kContactBones[i])) {
      contactPerNode_[static_cast<std::size_t>(node)] = 1;
    }
  }
  FillFeetBlock(frame);
  // Stays at the marker unless mass showing is on and the combination mode is 2.
  float centre[3] = {kNoCentreOfMass, kNoCentreOfMass, kNoCentreOfMass};
  if (avatar_.Settings().MassShowing() == 1 && avatar_.Settings().CombinationMode() == 2) {
    centre[0] = frame.centreOfMass.x();
    centre[1] = frame.centreOfMass.y();
    centre[2] = frame.centreOfMass.z();
  }
  playerBridge_->PushFrame(static_cast<unsigned>(avatar_.Index()),
                           static_cast<unsigned>(bvhNodeCount_), bvhValues_.data(), channelCount_,
                           contactPerNode_.data(), feetBlock_.data(),
                           static_cast<unsigned>(feetBlock_.size()), centre);
}

// Takes a stored frame the short way to the player: unpack, convert, write the values, push. It
// leaves out the callbacks and the file exports. The stored frame's own centre of mass is
// overwritten by this.
void AvatarOutputs::ShowReplayedFrame(StoredFrame& stored, UnpackedFrame& view) {
  // Set before Unpack so that the view can carry it. UpdatePlayer copies the frame's centre when
  // mass showing is on, so the marker has to be in the frame itself.
  stored.centreOfMass = Eigen::Vector3f{kNoCentreOfMass, kNoCentreOfMass, kNoCentreOfMass};
  stored.Unpack(view);
  ConvertBvhFrame(&view);
  WriteFrameValues(*skeleton_, converter_.PositionTable(), converter_.RotationTable(),
                   bvhValues_.data(), static_cast<int>(bvhValues_.size()));
  UpdatePlayer(&view);
}

// Puts the joints at their offsets with no rotation. It changes the converter's tables alone; the
// BVH values follow when they are next written from them. The hold keeps a frame from being
// written halfway through.
void AvatarOutputs::ShowTPose() {
  const RoadHold frames(manager_);
  converter_.CopyPositionsFromOffsets(boneOffsets_.data());
  // The table's rows of three lie next to one another, so it is cleared as one run of floats.
  std::fill_n(&converter_.MutableRotationTable()[0][0], 3 * kBoneCount, 0.0f);
}

// Clears the BVH values as well as both converter tables, since either may be read before the next
// frame arrives. It takes no hold of its own, so the caller has to keep frames out.
void AvatarOutputs::ClearFrameValues() {
  std::fill(bvhValues_.begin(), bvhValues_.end(), 0.0f);
  std::fill_n(&converter_.MutablePositionTable()[0][0], 3 * kBoneCount, 0.0f);
  std::fill_n(&converter_.MutableRotationTable()[0][0], 3 * kBoneCount, 0.0f);
}

// The last frame may belong to the solving side or to the stored frames. A pointer to the former
// stays; any other is dropped, so that it does not dangle once the stored frames are gone.
void AvatarOutputs::ForgetStoredLastFrame() {
  if (lastFrame_ != nullptr && !avatar_.Solving().OwnsFrame(lastFrame_)) lastFrame_ = nullptr;
}

// The bone is used as an index without a test, so it must be in range. The next SetBvhFormat
// passes this same table to the offset update, which may replace the value.
void AvatarOutputs::SetBoneOffset(int bone, const Eigen::Vector3f& offset) {
  boneOffsets_[static_cast<std::size_t>(bone)] = offset;
}

// Builds the reference that UpdateBoneTransforms applies to later frames; transforms already
// computed do not change.
void AvatarOutputs::SetCalibrationReference(const Eigen::Vector3f first[],
                                            const Eigen::Vector3f second[]) {
  boneTransforms_.BuildCalibrationReference(first, second);
}

// Uses the same converter as live frames, so its tables afterwards hold the record's pose until
// the next conversion.
void AvatarOutputs::ConvertCalculatedRecord(const double (*segments)[6],
                                            const float (*quaternions)[4]) {
  converter_.ConvertFrame(segments, quaternions);
}

void AvatarOutputs::EnableBvhMoving(int on) { converter_.EnableMoving(on); }

void AvatarOutputs::SetBvhMovingSpeed(float speed) { converter_.SetMovingSpeed(speed); }

void AvatarOutputs::EnableSpinWithOrigin(int on) { converter_.EnableSpinWithOrigin(on); }

void AvatarOutputs::SetAdjustPosition(float x, float y, float z) {
  converter_.SetAdjustPosition(x, y, z);
}

void AvatarOutputs::SetFaceRotation(double radians) { converter_.SetFaceRotation(radians); }

}  // namespace ck
