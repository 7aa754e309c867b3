/*
 * Holds the application's side of the solver: the running mode, the delegates and the sensor maps
 * of the suit families. Initialize builds the factory, creates the stage play with it and fills
 * the default maps. Mode changes are announced to the delegates before and after they take effect,
 * and the base class carries them to the library.
 */
#include "tlcore/solver/core_solver.h"

#include <algorithm>
#include <utility>

#include "combination_tables.h"
#include "list_removal.h"
#include "raw_export_provider.h"
#include "tlcore/solver/stageplay_factor.h"

namespace tlcore {
namespace solver {
namespace {

// The hub family's suit: bone -> sensor id.
const JoinSensorMap::BoneToSensor& DefaultTamberTable() {
  static const JoinSensorMap::BoneToSensor table = {
      {0, 1},    {1, 2},    {2, 3},    {3, 4},    {4, 36},   {5, 37},    {6, 38},   {18, 72},
      {15, 90},  {7, 91},   {8, 92},   {9, 93},   {10, 94},  {26, 97},   {27, 98},  {30, 102},
      {31, 103}, {35, 107}, {36, 108}, {40, 112}, {41, 113}, {45, 117},  {46, 118}, {11, 126},
      {12, 127}, {13, 128}, {14, 129}, {57, 132}, {58, 133}, {61, 137},  {62, 138}, {66, 142},
      {67, 143}, {71, 147}, {72, 148}, {76, 152}, {77, 153}, {160, 161}, {161, 162}};
  return table;
}

// The legacy and Drivara suits: bones 0 to 15 carry sensors 1 to 16, Spine2 carries 17.
JoinSensorMap::BoneToSensor DefaultLegacyTable() {
  JoinSensorMap::BoneToSensor table;
  for (int bone = 0; bone <= 15; ++bone) table[bone] = static_cast<std::uint8_t>(bone + 1);
  table[18] = 17;
  return table;
}

}  // namespace

CoreSolver* CoreSolver::GetInstance() {
  static CoreSolver instance;
  return &instance;
}

CoreSolver::CoreSolver() { internal::installRawExportProvider(); }

CoreSolver::~CoreSolver() { internal::removeRawExportProvider(); }

// The export provider is removed before the base class closes the stage play and releases the
// library. The destructor repeats the removal, so it runs twice after a Release.
void CoreSolver::Release() {
  internal::removeRawExportProvider();
  CoreSolverBase::Release();
}

void CoreSolver::Initialize() {
  // Once only: the library keeps the first factory it is given.
  if (factor_ != nullptr) return;
  // The factory is handed on as a raw pointer while factor_ keeps the ownership, so it has to live
  // as long as the stage play uses it.
  factor_ = std::make_unique<internal::StageplayFactor>();
  CreateStageplay(factor_.get());
  runningMode_ = kNoSource;
  pendingMode_ = -1;
  // Maps set before the first Initialize are replaced here; a later call returns early and leaves
  // them alone.
  tamberMap_ = JoinSensorMap(DefaultTamberTable());
  legacyMap_ = JoinSensorMap(DefaultLegacyTable());
}

void CoreSolver::SetRunningMode(int mode, bool notify) {
  // While a change is under way pendingMode_ is not -1, so a delegate that asks for another mode
  // from inside a notification is ignored.
  if (mode == runningMode_ || pendingMode_ != -1) return;
  const int oldMode = runningMode_;
  pendingMode_ = mode;
  if (notify) {
    // The loop goes by index and reads the size each time, because a delegate may add another one
    // during the call and a reallocation would invalidate iterators.
    for (std::size_t i = 0; i < delegates_.size(); ++i) {
      delegates_[i]->OnRunningModeChanging(mode, oldMode);
    }
  }
  // Only live and recording work have a library mode, 0 and 1. The other modes change the
  // application's state alone.
  if (mode == kLive) CoreSolverBase::SetRunningMode(0);
  if (mode == kRecording) CoreSolverBase::SetRunningMode(1);
  // The mode is stored between the two rounds: delegates still find the old mode in the first and
  // the new one in the second.
  runningMode_ = mode;
  if (notify) {
    for (std::size_t i = 0; i < delegates_.size(); ++i) {
      delegates_[i]->OnRunningModeChanged(mode, oldMode);
    }
  }
  // The guard is lifted last, so it covers the second round as well.
  pendingMode_ = -1;
}

void CoreSolver::AddDelegate(IDelegate* delegate) { delegates_.push_back(delegate); }

void CoreSolver::RemoveDelegate(IDelegate* delegate) {
  internal::RemoveFirst(delegates_, delegate);
}

JoinSensorMap* CoreSolver::GetJoinSensorMap(int family) {
  if (family == 0) return &legacyMap_;
  if (family == 1) return &tamberMap_;
  return nullptr;
}

void CoreSolver::SetLegacyJoinSensorMap(JoinSensorMap map) { legacyMap_ = std::move(map); }

void CoreSolver::SetTamberJoinSensorMap(JoinSensorMap map) { tamberMap_ = std::move(map); }

AbstractRenderProvider* CoreSolver::GetRenderProvider() const {
  return factor_ != nullptr ? factor_->GetRenderProvider() : nullptr;
}

void CoreSolver::SetRenderProvider(AbstractRenderProvider* provider) {
  // The factory holds the provider, so a call before Initialize has no effect.
  if (factor_ != nullptr) factor_->SetRenderProvider(provider);
}

CoreSolver::Bones CoreSolver::GetDefaultBoneList(int family) {
  Bones bones;
  if (family == 1) {
    bones = internal::ReplaceableBones();
  } else if (family == 2) {
    // A map filled only from the sensor side has no bones to list until this side is derived from
    // it.
    if (legacyMap_.GetBoneToSensor().empty()) legacyMap_.UpdateBoneToSensor();
    for (const auto& entry : legacyMap_.GetBoneToSensor()) bones.push_back(entry.first);
  }
  return bones;
}

CoreSolver::SensorIds CoreSolver::GetDefaultSensorIdList(int family) {
  if (family == 1 || family == 2) return internal::FloatingSensorIds();
  return {};
}

void CoreSolver::OnRawFileLoadingProgress(int current, int total) {
  for (std::size_t i = 0; i < delegates_.size(); ++i) {
    delegates_[i]->OnRawFileLoadingProgress(current, total);
  }
}

}  // namespace solver
}  // namespace tlcore
