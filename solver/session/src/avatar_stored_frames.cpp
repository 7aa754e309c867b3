// The stored frames of a pre-calculated raw recording: storing them, re-solving them after the
// user's contact edits, showing them during playback, and their blocks of the ".fcd" file.
//
// The re-solving operations take the frame road lock, so that a frame re-solved for the caller
// never interleaves with a format change or a live frame.
#include <algorithm>
#include <new>

#include "ck/base/last_error.h"
#include "ck/session/avatar.h"
#include "ck/session/frame_state_file.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/quiver_off.h"

namespace ck {
namespace {

constexpr float kNoCentreOfMass = 888888.0f;
// Contact bones in the order in which an edit's computed flags are committed.
constexpr int kCommitOrder[5] = {kHips, kLeftFoot, kRightFoot, kLeftHand, kRightHand};

std::uint32_t maskOf(int bone) { return 1u << (static_cast<unsigned>(bone) & 31u); }

void setMaskBit(std::uint32_t& word, std::uint32_t mask, bool on) {
  if (on) {
    word |= mask;
  } else {
    word &= ~mask;
  }
}

bool solvedMode(int mode) { return mode == kFullBody || mode == kLowerBody; }

}  // namespace

StoredFrame* Avatar::StoredFrameAt(int index) {
  if (index < 0 || index >= StoredFrameCount()) return nullptr;
  return storedFrames_[static_cast<std::size_t>(index)].get();
}

void Avatar::DropStoredFrames() {
  const RoadHold frames(manager_);
  DropStoredFramesLocked();
}

void Avatar::DropStoredFramesLocked() {
  // Nothing may keep pointing into the frames that go.
  if (lastFrame_ != nullptr && lastFrame_ != &solver_->Frame() && lastFrame_ != &sensorOnlyFrame_) {
    lastFrame_ = nullptr;
  }
  lastQuaternions_ = nullptr;
  lastAccelerations_ = nullptr;
  lastAngularRates_ = nullptr;
  lastInputInSavedState_ = false;
  storedCount_ = 0;
  storingFailed_ = false;
  while (!storedFrames_.empty()) storedFrames_.pop_back();
  storedFrames_.shrink_to_fit();
}

void Avatar::ClearStoredFrames() {
  const RoadHold frames(manager_);
  DropStoredFramesLocked();
  footLock_->Reset();
  std::fill(bvhValues_.begin(), bvhValues_.end(), 0.0f);
  std::fill_n(&converter_.MutablePositionTable()[0][0], 3 * kBoneCount, 0.0f);
  std::fill_n(&converter_.MutableRotationTable()[0][0], 3 * kBoneCount, 0.0f);
  calibratedSteps_ = 0;
  solver_->ClearIntegralState();
  for (ContactOverride& entry : solver_->Contacts().Overrides().entries) entry = ContactOverride{};
  parser_->Reset();
  recordingRootPosition_ = Eigen::Vector3f::Zero();
}

void Avatar::StoreFrame(CalculatedFrame* frame) {
  // Running out of memory is noted rather than thrown through the solver and the parser in the
  // middle of their frame; the pre-calculation then gives up (error 3).
  if (storingFailed_) return;
  try {
    auto stored = std::make_unique<StoredFrame>();
    CalculatedFrame::CopyFrom(stored.get(), frame, solvedMode(combinationMode_.load()));
    stored->frameIndex = static_cast<int>(storedFrames_.size());
    storedFrames_.push_back(std::move(stored));
    storedCount_ = static_cast<int>(storedFrames_.size());
  } catch (const std::bad_alloc&) {
    storingFailed_ = true;
  }
}

void Avatar::UpdateStoredFrame(CalculatedFrame* frame) {
  // Only the stored frame being re-solved takes the results: a frame solved live while a
  // recording is open carries a device frame id, not a position in the stored list.
  if (resolvingStoredFrame_ < 0 || frame->frameIndex != resolvingStoredFrame_) return;
  StoredFrame* stored = StoredFrameAt(frame->frameIndex);
  if (stored != nullptr) stored->TakeResolvedResults(*frame);
}

int Avatar::RestoreStateBeforeFrame(int index) {
  if (index == -1) {
    RestoreIntegralState(&integralState_);
    return 0;
  }
  StoredFrame* stored = StoredFrameAt(index);
  if (stored == nullptr) return setLastError(kErrFrameIndex);
  solver_->RestoreFrameState(stored);
  return 0;
}

void Avatar::SolveStoredFrame(StoredFrame& stored) {
  if (stored.quaternions == nullptr || stored.accelerations == nullptr ||
      stored.angularRates == nullptr) {
    return;
  }
  resolvingStoredFrame_ = stored.frameIndex;
  solver_->SolveStoredFrame(&stored);
  resolvingStoredFrame_ = -1;
}

void Avatar::EditStoredContact(StoredFrame& stored, int bone, int state) {
  const std::uint32_t mask = maskOf(bone);
  setMaskBit(stored.contactFlags, mask, state != 0);
  stored.editedContacts |= mask;
  solver_->ApplyContactEdits(&stored);
  SolveStoredFrame(stored);
}

void Avatar::ResetStoredContact(StoredFrame& stored, int bone) {
  const std::uint32_t mask = maskOf(bone);
  stored.editedContacts &= ~mask;
  setMaskBit(stored.contactFlags, mask, (stored.computedContactFlags & mask) != 0);
  solver_->ApplyContactEdits(&stored);
}

int Avatar::EditContact(int frame, int bone, int state) {
  const RoadHold frames(manager_);
  StoredFrame* stored = StoredFrameAt(frame);
  if (stored == nullptr) return setLastError(kErrFrameIndex);
  RestoreStateBeforeFrame(frame - 1);
  EditStoredContact(*stored, bone, state);
  return 0;
}

int Avatar::BatchEditContact(int start, int end, int bone, int state) {
  const RoadHold frames(manager_);
  if (StoredFrameAt(start) == nullptr || StoredFrameAt(end) == nullptr) {
    return setLastError(kErrFrameIndex);
  }
  RestoreStateBeforeFrame(start - 1);
  for (int frame = start; frame <= end; ++frame) {
    EditStoredContact(*StoredFrameAt(frame), bone, state);
  }
  return 0;
}

int Avatar::ResetContactEdit(int frame, int bone) {
  const RoadHold frames(manager_);
  StoredFrame* stored = StoredFrameAt(frame);
  if (stored == nullptr) return setLastError(kErrFrameIndex);
  ResetStoredContact(*stored, bone);
  RestoreStateBeforeFrame(frame - 1);
  SolveStoredFrame(*stored);
  return 0;
}

int Avatar::BatchResetContactEdit(int start, int end, int bone) {
  const RoadHold frames(manager_);
  if (StoredFrameAt(start) == nullptr || StoredFrameAt(end) == nullptr) {
    return setLastError(kErrFrameIndex);
  }
  RestoreStateBeforeFrame(start - 1);
  for (int frame = start; frame <= end; ++frame) {
    StoredFrame& stored = *StoredFrameAt(frame);
    ResetStoredContact(stored, bone);
    SolveStoredFrame(stored);
  }
  return 0;
}

int Avatar::GetContactStatus(int frame, int bone, int* out) {
  const RoadHold frames(manager_);
  const StoredFrame* stored = StoredFrameAt(frame);
  if (stored == nullptr) return setLastError(kErrFrameIndex);
  *out = (stored->contactFlags & maskOf(bone)) != 0 ? 1 : 0;
  return 0;
}

int Avatar::ResolveFrameRange(int start, int end) {
  const RoadHold frames(manager_);
  const int count = StoredFrameCount();
  if (!solvedMode(combinationMode_.load()) || count == 0) return 0;
  // The range is limited to the stored frames; one that starts outside them is refused.
  if (start < 0 || start > count - 1) return setLastError(kErrFrameIndex);
  end = std::min(end, count - 1);
  const int savedSuppressed = outputsSuppressed_;
  outputsSuppressed_ = 1;
  RestoreStateBeforeFrame(start - 1);
  solver_->Contacts().SetResolving(true);
  for (int frame = start; frame <= end; ++frame) {
    StoredFrame& stored = *StoredFrameAt(frame);
    stored.editedContacts = 0;
    solver_->ApplyContactEdits(&stored);
    SolveStoredFrame(stored);
  }
  solver_->Contacts().SetResolving(false);
  outputsSuppressed_ = savedSuppressed;
  return 0;
}

void Avatar::CommitContactFlags(int start, int end) {
  const RoadHold frames(manager_);
  const int count = StoredFrameCount();
  if (start > count - 1) return;
  start = std::max(start, 0);
  end = std::min(end, count - 1);
  for (int frame = start; frame <= end; ++frame) {
    StoredFrame& stored = *StoredFrameAt(frame);
    for (const int bone : kCommitOrder) {
      const std::uint32_t mask = maskOf(bone);
      if ((stored.editedContacts & mask) == 0) {
        setMaskBit(stored.computedContactFlags, mask, (stored.contactFlags & mask) != 0);
      }
    }
  }
}

void Avatar::DebounceContacts(int start, int end, int level) {
  if (level <= 0) return;
  const RoadHold frames(manager_);
  debounceContacts(storedFrames_, start, end, static_cast<std::uint32_t>(level));
}

void Avatar::ResolveStoredFrame(int index) {
  const RoadHold frames(manager_);
  StoredFrame* stored = StoredFrameAt(index);
  if (stored == nullptr) return;
  const int mode = combinationMode_.load();
  if (mode == kArmOnly || mode == kUpperBody) {
    OnCalculatedFrame(stored);
    return;
  }
  if (!solvedMode(mode) || stored->quaternions == nullptr || stored->accelerations == nullptr ||
      stored->angularRates == nullptr) {
    return;
  }
  SmoothingFilter& smoothing = *solver_->GetSmoothingFilter();
  if (index == 0 && smoothing.Enabled() != 0) smoothing.Reset();
  solver_->ApplyContactEdits(stored);
  resolvingStoredFrame_ = index;
  solver_->SolveAndNotify(index, stored->quaternions, stored->accelerations, stored->angularRates);
  resolvingStoredFrame_ = -1;
}

void Avatar::ReplayStoredFrame(int index) {
  const RoadHold frames(manager_);
  StoredFrame* stored = StoredFrameAt(index);
  if (stored == nullptr) return;
  stored->centreOfMass = Eigen::Vector3f{kNoCentreOfMass, kNoCentreOfMass, kNoCentreOfMass};
  ConvertBvhFrame(stored);
  WriteFrameValues(*skeleton_, converter_.PositionTable(), converter_.RotationTable(),
                   bvhValues_.data(), static_cast<int>(bvhValues_.size()));
  UpdatePlayer(stored);
}

int Avatar::PlaceFeetFromStoredFrame(int index) {
  const RoadHold frames(manager_);
  const StoredFrame* stored = StoredFrameAt(index);
  if (stored == nullptr || stored->state == nullptr) return setLastError(kErrIndexOutOfRange);
  solver_->PlaceFeetFromState(stored->state);
  return 0;
}

bool Avatar::WriteFrameState(std::FILE* file) {
  const RoadHold frames(manager_);
  return writeFrameStateBlock(file, storedFrames_, bvhNodeCount_);
}

bool Avatar::ReadFrameState(std::FILE* file, std::uint64_t version) {
  const RoadHold frames(manager_);
  return readFrameStateBlock(file, storedFrames_, version, bvhNodeCount_);
}

}  // namespace ck
