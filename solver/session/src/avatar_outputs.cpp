// The avatar's outputs of a solved frame: BVH channel values and data frames, contact data, the
// centre-of-mass text, the calculation data frame, the 3D player and the BVH format behind them.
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
constexpr float kNoCentreOfMass = 888888.0f;

bool bit(std::uint32_t flags, int b) { return ((flags >> b) & 1u) != 0; }

}  // namespace

SegmentLengths Avatar::BvhSegmentLengths() const {
  SegmentLengths lengths;
  const Kalmansteps& solver = *solver_;
  for (int bone = 0; bone < kPartLengthCount; ++bone) {
    lengths.firstPart[static_cast<std::size_t>(bone)] = solver.Lengths().firstPart[bone];
    lengths.secondPart[static_cast<std::size_t>(bone)] = solver.Lengths().secondPart[bone];
  }
  lengths.hipWidth = solver.Lengths().hipWidth;
  lengths.heelHeight = solver.Lengths().heelHeight;
  lengths.hipHeight = solver.Lengths().hipHeight;
  return lengths;
}

unsigned Avatar::PropsWithSensor() const {
  unsigned mask = 0;
  for (int slot = 0; slot < kPropSlotCount; ++slot) {
    if (binding_.HasSensor(kFirstPropBone + slot)) mask |= 1u << slot;
  }
  return mask;
}

void Avatar::SetBvhFormat(int withDisplacement, int rotationOrder) {
  {
    const RoadHold frames(manager_);
    withDisplacement_ = withDisplacement;
    rotationOrder_ = rotationOrder;
    const SegmentLengths lengths = BvhSegmentLengths();
    BvhOffsetInputs inputs;
    inputs.lengths = &lengths;
    inputs.handScale = handScale_;
    inputs.withDisplacement = withDisplacement;
    inputs.rotationOrder = rotationOrder;
    UpdateBvhJointOffsets(inputs, skeleton_.get(), boneOffsets_.data());
    tposeOffsetCount_ = 0;
    CollectBvhJointOffsets(skeleton_.get(), boneOffsets_.data(), tposeOffsets_.data(),
                           tposeOffsetCount_);
    converter_.SetRotationOrder(rotationOrder);
    for (PropTracker& prop : props_) prop.SetRotationOrder(rotationOrder);
    converter_.SetWithDisplacement(withDisplacement);
    // Counted from the tree itself so that the frame layout always matches what it writes.
    bvhNodeCount_ = std::min(CountBvhJoints(skeleton_.get()), kMaxBvhNodes);
    channelCount_ = withDisplacement ? bvhNodeCount_ * 6 : bvhNodeCount_ * 3 + 3;
    contactPerNode_.assign(static_cast<std::size_t>(bvhNodeCount_), 0);
    for (std::size_t i = 0; i < kContactBones.size(); ++i) {
      contactBoneNodes_[i] = FindBvhJointOrder(skeleton_.get(), kContactBones[i]);
    }
    // A text handed out earlier stays untouched while the skeleton it describes is unchanged.
    std::string text = BuildBvhHierarchyText(*skeleton_);
    if (text != hierarchyText_) hierarchyText_ = std::move(text);
    // A running export keeps its own channels; the new count applies to the next one.
    bvhExporter_.SetChannelCount(channelCount_);
  }
  ConfigureBvhPacket(withDisplacement);
}

void Avatar::ConfigureBvhPacket(int withDisplacement) {
  const RoadHold frames(manager_);
  bvhPacket_.Configure(bvhNodeCount_, withDisplacement, manager_.Switches().bvhWithReference);
}

void Avatar::SendHierarchyTextToPlayer() {
  if (playerBridge_ == nullptr || !playerBridge_->HasPlayer()) return;
  // The player may take its time with the text; it gets a copy that no format change can free.
  // Inside the frame road lock the copy waits until the lock is let go, so that frames of every
  // avatar go on while the player takes its time.
  if (manager_.Road().HeldByThisThread()) {
    playerBridge_->QueueHeaderText(hierarchyText_, static_cast<unsigned>(index_));
    return;
  }
  std::string text;
  unsigned role = 0;
  {
    const RoadHold frames(manager_);
    text = hierarchyText_;
    role = static_cast<unsigned>(index_);
  }
  playerBridge_->SetHeaderText(text.c_str(), role);
}

void Avatar::RebuildBvhOutput() {
  SetBvhFormat(withDisplacement_, rotationOrder_);
  SendHierarchyTextToPlayer();
}

void Avatar::PostProcessFrame(int frameIndex) {
  WriteFrameValues(*skeleton_, converter_.PositionTable(), converter_.RotationTable(),
                   bvhValues_.data(), static_cast<int>(bvhValues_.size()));
  const int ratio = manager_.Switches().outputFrequencyRatio;
  if (ratio > 0 && frameIndex % ratio == 0) SendBvhData(frameIndex);
  if (bvhExporter_.IsRunning()) bvhExporter_.PushValues(bvhValues_.data(), channelCount_);
}

void Avatar::SendBvhData(int frameIndex) {
  const auto& callback = manager_.Callbacks().bvhData;
  if (manager_.Switches().bvhDataBroadcast == 0 || !callback) return;
  bvhPacket_.SetName(name_);
  std::uint8_t* header = bvhPacket_.CopyValues(bvhValues_.data());
  bvhPacket_.SetFrameFields(index_, frameIndex, rotationOrder_);
  const bool oldLayout = manager_.Switches().oldBvhHeaderLayout != 0;
  if (oldLayout) bvhPacket_.SwitchToOldHeader();
  callback.function(callback.userData, index_, header, bvhPacket_.Data());
  if (oldLayout) bvhPacket_.RestoreCurrentHeader();
}

void Avatar::EmitContactData(CalculatedFrame* frame) {
  const auto& callback = manager_.Callbacks().contactData;
  if (!callback) return;
  ContactData data;
  FillContactData(*frame, data);
  callback.function(callback.userData, index_, &data);
}

void Avatar::EmitCentreOfMassText(const float centre[3]) {
  const auto& callback = manager_.Callbacks().centreOfMass;
  if (manager_.Switches().centreOfMassBroadcast == 0 || !callback || CombinationMode() != 2) return;
  FormatCentreOfMassText(outputText_, sizeof outputText_, index_, centre);
  callback.function(callback.userData, index_, outputText_);
}

void Avatar::EmitCalculationFrame(CalculatedFrame* framePointer) {
  const CalculatedFrame& frame = *framePointer;
  const ManagerSwitches& switches = manager_.Switches();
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
  if (quats == nullptr || acc == nullptr || gyro == nullptr) return;
  calcFrameBuilder_.FillHeader(index_, name_, frame.frameIndex);
  const auto* segments = reinterpret_cast<const double(*)[6]>(frame.state);
  std::uint8_t* header =
      calcFrameBuilder_.FillValues(segments, quats, acc, gyro, bit(frame.contactFlags, kLeftFoot),
                                   bit(frame.contactFlags, kRightFoot), PropsWithSensor());
  const auto& callback = manager_.Callbacks().calculatedData;
  if (switches.calculatedDataBroadcast == 1 && callback) {
    callback.function(callback.userData, index_, header, calcFrameBuilder_.Values());
  }
  if (calcExporter_.IsRunning()) {
    calcExporter_.PushFloats(calcFrameBuilder_.Values(),
                             static_cast<int>(calcFrameBuilder_.DataCount()));
  }
}

void Avatar::FillFeetBlock(const CalculatedFrame& frame) {
  const int mode = CombinationMode();
  const bool noData = (mode != 2 && mode != 3) || manager_.Switches().reversePlay != 0 ||
                      solver_->GetSmoothingFilter()->Enabled() != 0 ||
                      frame.leftFootPoints == nullptr || frame.rightFootPoints == nullptr;
  if (noData) {
    for (auto& point : feetBlock_) point = {kNoFootPoint, kNoFootPoint, kNoFootPoint, 0};
    return;
  }
  auto fill = [&](const Eigen::Vector3f* points, int contactPoint, bool inContact,
                  std::size_t first) {
    for (int i = 0; i < kFootPointCount; ++i) {
      const Eigen::Vector3f p = converter_.ToOutputPosition(points[i], 0.0f);
      feetBlock_[first + static_cast<std::size_t>(i)] = {
          p.x(), p.y(), p.z(), (i == contactPoint && inContact) ? 1u : 0u};
    }
  };
  fill(frame.leftFootPoints, frame.leftFootContactPoint, bit(frame.contactFlags, kLeftFoot), 0);
  fill(frame.rightFootPoints, frame.rightFootContactPoint, bit(frame.contactFlags, kRightFoot),
       kFootPointCount);
}

void Avatar::UpdatePlayer(CalculatedFrame* framePointer) {
  const CalculatedFrame& frame = *framePointer;
  if (playerBridge_ == nullptr || manager_.Switches().rendering == 0) return;
  std::fill(contactPerNode_.begin(), contactPerNode_.end(), 0);
  for (std::size_t i = 0; i < kContactBones.size(); ++i) {
    const int node = contactBoneNodes_[i];
    if (node >= 0 && node < bvhNodeCount_ && bit(frame.contactFlags, kContactBones[i])) {
      contactPerNode_[static_cast<std::size_t>(node)] = 1;
    }
  }
  FillFeetBlock(frame);
  float centre[3] = {kNoCentreOfMass, kNoCentreOfMass, kNoCentreOfMass};
  if (massShowing_ == 1 && CombinationMode() == 2) {
    centre[0] = frame.centreOfMass.x();
    centre[1] = frame.centreOfMass.y();
    centre[2] = frame.centreOfMass.z();
  }
  playerBridge_->PushFrame(static_cast<unsigned>(index_), static_cast<unsigned>(bvhNodeCount_),
                           bvhValues_.data(), channelCount_, contactPerNode_.data(),
                           feetBlock_.data(), static_cast<unsigned>(feetBlock_.size()), centre);
}

void Avatar::ConvertCalculatedRecord(const double (*segments)[6], const float (*quaternions)[4]) {
  converter_.ConvertFrame(segments, quaternions);
}

void Avatar::EnableBvhMoving(int on) { converter_.EnableMoving(on); }

void Avatar::SetBvhMovingSpeed(float speed) { converter_.SetMovingSpeed(speed); }

void Avatar::EnableSpinWithOrigin(int on) { converter_.EnableSpinWithOrigin(on); }

void Avatar::SetAdjustPosition(float x, float y, float z) { converter_.SetAdjustPosition(x, y, z); }

void Avatar::SetFaceRotation(double radians) { converter_.SetFaceRotation(radians); }

}  // namespace ck
