/*
 * Builds one avatar's chain of body model, solver, parser and exporters, and takes it down again.
 * The parser and the solver work on the same scale and binding tables, and both report back to
 * this object as their delegate. The parts are joined by raw pointers, so what is pointed to has
 * to outlive its users. Construction therefore goes from the body model to the solver and on to
 * what reads the solver, and destruction stops input first.
 */
#include "ck/session/avatar.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "ck/base/last_error.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/body_dimensions.h"
#include "ck/solving/kalman_params.h"

namespace ck {
namespace {

// Longest wait for a packet still in the parser when the avatar goes away.
constexpr auto kParserShutdownWait = std::chrono::milliseconds(400);

}  // namespace

Avatar::Avatar(MultiAvatarManager& manager, int index) : manager_(manager), index_(index) {
  ResetLastGoodQuaternions(quaternionStates_);
  // The index is padded to two digits, so index 3 gives "Avatar03".
  std::snprintf(name_, sizeof name_, "Avatar%02d", index);
  bvhPacket_.SetName(name_);
  binding_.Clear();
  scaleTable_.SetAllAcceleratorTypes(0);
  stateTester_.SetFrequency(96);

  bodyModel_ = std::make_unique<BodyModel>();
  bodyModel_->Initialize();
  bodyModel_->SetSuitType(manager_.SensorSuitType());
  bodyModel_->SetProgressDelegate(this);

  solver_ = std::make_unique<Kalmansteps>();
  solver_->SetDelegate(this);
  solver_->SetBodyModel(bodyModel_.get());
  solver_->SetSensorTables(&scaleTable_, &binding_);
  solver_->Initialize();
  solver_->SetKalmanParams(defaultKalmanParams());
  solver_->SetSegmentMassTable(&massTable_);
  setDefaultBodyDimensions(bodyDimensions_);
  solver_->SetBodyDimensions(bodyDimensions_);
  // A plain function pointer cannot carry an object, so this is passed along as its context.
  solver_->Contacts().SetContactReplayQuery(&Avatar::ContactsFromStoredFrames, this);
  footLock_ = std::make_unique<FootLock>(solver_.get());

  parser_ = std::make_unique<RawDataParse>();
  parser_->SetDelegate(this);
  parser_->SetScaleTable(&scaleTable_);
  parser_->SetBindingTable(&binding_);
  parser_->SetFeedingFlag(&manager_.Switches().feeding);

  skeleton_ = BuildBvhSkeleton();
  // The lambda captures this rather than a copy of the text, so the exporter gets the hierarchy as
  // it stands when it asks.
  bvhExporter_.SetHierarchySource([this] { return hierarchyText_; });
  // Needs the Kalman parameters set above, because the frame period is read from them.
  bvhExporter_.SetFrameTime(solver_->GetKalmanParams()->framePeriod);
  rawTextExporter_.SetAvatarIndex(index_);
  ConverterLinks links;
  links.solver = solver_.get();
  links.bodyModel = bodyModel_.get();
  links.binding = &binding_;
  links.fingerAntiJoint = &manager_.Switches().fingerAntiJoint;
  links.fingerGameMode = &manager_.Switches().fingerGameMode;
  links.boneOffsets = boneOffsets_.data();
  links.props = props_.data();
  boneTransforms_.SetProps(this);
  converter_.Link(links);
  converter_.SetCombinationMode(combinationMode_);
  // The converter's bone lengths start as the avatar's, not as zeros.
  converter_.SetBodyDimensions(bodyDimensions_);

  lastQuaternions_ = nullptr;
  lastAccelerations_ = nullptr;
  lastAngularRates_ = nullptr;
  lastInputInSavedState_ = false;
  lastFrame_ = nullptr;
  SetBvhFormat(1, kDefaultRotationOrder);
}

Avatar::~Avatar() {
  // A packet may still be on its way through the parser on another thread; let it finish rather
  // than always sleeping the whole grace period.
  const auto deadline = std::chrono::steady_clock::now() + kParserShutdownWait;
  // An idle avatar leaves at once. The steady clock keeps the deadline independent of changes to
  // the system time.
  while (inputCallsInFlight_.load() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The parser goes first because it calls into this object, and the solver goes before the body
  // model because it was given a raw pointer to it.
  parser_.reset();
  solver_.reset();
  bodyModel_.reset();
}

// The name must not be null. A name longer than kMaxNameLength bytes is refused before anything is
// written, so the old name stays.
int Avatar::SetName(const char* name) {
  if (std::strlen(name) > static_cast<std::size_t>(kMaxNameLength)) {
    return setLastError(kErrAvatarNameTooLong);
  }
  std::snprintf(name_, sizeof name_, "%s", name);
  return 0;
}

}  // namespace ck
