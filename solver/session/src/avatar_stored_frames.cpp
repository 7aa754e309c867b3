// The stored frames of a pre-calculated raw recording: storing them, re-solving them after the
// user's contact edits, showing them during playback, and their blocks of the ".fcd" file.
#include "ck/session/avatar_stored_frames.h"

#include <algorithm>
#include <new>

#include "ck/base/last_error.h"
#include "ck/session/avatar.h"
#include "ck/session/frame_state_file.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/quiver_off.h"

namespace ck {
namespace {

// Contact bones in the order in which an edit's computed flags are committed.
constexpr int kCommitOrder[5] = {kHips, kLeftFoot, kRightFoot, kLeftHand, kRightHand};

// One bit per bone: bone 5 gives 0x20. Only the low five bits of the number count, which keeps the
// shift within the width of the word.
std::uint32_t maskOf(int bone) { return 1u << (static_cast<unsigned>(bone) & 31u); }

void setMaskBit(std::uint32_t& word, std::uint32_t mask, bool on) {
  if (on) {
    word |= mask;
  } else {
    word &= ~mask;
  }
}

// The modes in which AvatarSolving::Run uses the solver. In the others a stored frame is only
// passed on, never solved again.
bool solvedMode(int mode) { return mode == kFullBody || mode == kLowerBody; }

}  // namespace

AvatarStoredFrames::AvatarStoredFrames(Avatar& avatar, MultiAvatarManager& manager)
    : avatar_(avatar), manager_(manager) {}

// An index outside the list gives null, which most callers turn into an error code. The pointer is
// good until the frames are dropped.
const StoredFrame* AvatarStoredFrames::StoredFrameAt(int index) const {
  if (index < 0 || index >= StoredFrameCount()) return nullptr;
  return storedFrames_[static_cast<std::size_t>(index)].get();
}

// Counts the capacity rather than the size, since unused slots of the list take memory too. With a
// capacity of 8, three frames and 8-byte pointers, that is 64 bytes plus the three frames and
// their packed data.
std::size_t AvatarStoredFrames::HeldBytes() const {
  std::size_t bytes = storedFrames_.capacity() * sizeof(storedFrames_[0]);
  for (const auto& frame : storedFrames_) bytes += sizeof(StoredFrame) + frame->PackedBytes();
  return bytes;
}

StoredFrame* AvatarStoredFrames::FrameAt(int index) {
  if (index < 0 || index >= StoredFrameCount()) return nullptr;
  return storedFrames_[static_cast<std::size_t>(index)].get();
}

void AvatarStoredFrames::DropStoredFrames() {
  const RoadHold frames(manager_);
  DropStoredFramesLocked();
}

// For callers that already hold the road. The outputs and the solving let go of their pointers
// first; only then are the frames destroyed.
void AvatarStoredFrames::DropStoredFramesLocked() {
  // Nothing may keep pointing into the frames that go.
  avatar_.Outputs().ForgetStoredLastFrame();
  avatar_.Solving().ForgetFrameInput();
  storedCount_ = 0;
  // Lets storing begin again after an earlier run ran out of memory. The index of -1 matches no
  // frame, so a replay leaves the shown frame alone.
  storingFailed_ = false;
  shownIndex_ = -1;
  while (!storedFrames_.empty()) storedFrames_.pop_back();
  // Popping keeps the list's capacity; this asks for that memory back as well.
  storedFrames_.shrink_to_fit();
}

// Goes further than DropStoredFrames: it also resets what the recording left in the outputs,
// calibration, solver and parser. Pre-calculation drops only the frames, because it goes on with
// that state.
void AvatarStoredFrames::ClearStoredFrames() {
  const RoadHold frames(manager_);
  DropStoredFramesLocked();
  AvatarSolving& solving = avatar_.Solving();
  solving.ResetFootLock();
  avatar_.Outputs().ClearFrameValues();
  avatar_.Calibration().SetCalibratedSteps(0);
  solving.ClearIntegralState();
  solving.ClearContactOverrides();
  avatar_.Input().ResetParser();
  recordingRootPosition_ = Eigen::Vector3f::Zero();
}

// With a feed set, the frame goes there and is not stored by this call. The pointer is loaded
// once, so the one tested is the one used.
void AvatarStoredFrames::StoreFrame(CalculatedFrame* frame) {
  const bool full = solvedMode(avatar_.Settings().CombinationMode());
  if (IStoredFrameFeed* feed = feed_.load()) {
    feed->FeedFrame(*frame, full);
    return;
  }
  StoreFedFrame(frame, full);
}

void AvatarStoredFrames::StoreFedFrame(CalculatedFrame* frame, bool full) {
  // Running out of memory is noted rather than thrown through the solver and the parser in the
  // middle of their frame; the pre-calculation then gives up (error 3).
  if (storingFailed_) return;
  try {
    // Until push_back succeeds the new frame belongs to this local pointer, so a failed allocation
    // frees it and leaves the list as it was.
    auto stored = std::make_unique<StoredFrame>();
    // Frames of one run pack their covariance against the run's first.
    if (storedFrames_.size() % StoredFrame::kCovarianceKeyRun != 0 && !storedFrames_.empty())
      stored->ShareCovarianceKey(*storedFrames_.back());
    CalculatedFrame::CopyFrom(stored.get(), frame, full);
    // Set after the copy, so that the position in the list replaces any id that came with the
    // frame. Re-solving relies on index and position being equal.
    stored->frameIndex = static_cast<int>(storedFrames_.size());
    storedFrames_.push_back(std::move(stored));
    storedCount_ = static_cast<int>(storedFrames_.size());
  } catch (const std::bad_alloc&) {
    // Stays set until the frames are dropped. Later frames are then refused even if memory is free
    // again, so the list never has a gap.
    storingFailed_ = true;
  }
}

void AvatarStoredFrames::UpdateStoredFrame(CalculatedFrame* frame) {
  // Only the stored frame being re-solved takes the results: a frame solved live while a
  // recording is open carries a device frame id, not a position in the stored list.
  if (resolvingStoredFrame_ < 0 || frame->frameIndex != resolvingStoredFrame_) return;
  StoredFrame* stored = FrameAt(frame->frameIndex);
  if (stored != nullptr) stored->TakeResolvedResults(*frame);
}

// Puts the solver where it stood after the given frame. Callers pass the frame before the one they
// solve: for frame 12 that is 11, and for frame 0 it is -1, which stands for the saved state from
// before the recording. The road may already be held by the caller, so holds nest.
int AvatarStoredFrames::RestoreStateBeforeFrame(int index) {
  const RoadHold frames(manager_);
  if (index == -1) {
    avatar_.Solving().RestoreSavedIntegralState();
    return 0;
  }
  StoredFrame* stored = FrameAt(index);
  if (stored == nullptr) return kErrFrameIndex;
  stored->Unpack(*work_);
  avatar_.Solving().RestoreFrameState(work_.get());
  return 0;
}

// Expects the solver to stand at the frame before. Frames without input keep their old results.
// The work frame is shared scratch space and is overwritten here.
void AvatarStoredFrames::SolveStoredFrame(StoredFrame& stored) {
  if (!stored.HasInput()) return;
  stored.Unpack(*work_);
  // Opens UpdateStoredFrame to this one frame for the length of the solve; -1 closes it again.
  resolvingStoredFrame_ = stored.frameIndex;
  avatar_.Solving().SolveStoredFrame(&stored, *work_);
  resolvingStoredFrame_ = -1;
}

void AvatarStoredFrames::EditStoredContact(StoredFrame& stored, int bone, int state) {
  const std::uint32_t mask = maskOf(bone);
  setMaskBit(stored.contactFlags, mask, state != 0);
  // Marked in both directions: a user's "no contact" clears the flag but is an edit too. For bone
  // 5 and state 0, bit 0x20 goes off in the flags and on in the edits.
  stored.editedContacts |= mask;
  avatar_.Solving().ApplyContactEdits(&stored);
  SolveStoredFrame(stored);
}

// Goes back to the computed flag kept by CommitContactFlags. It does not solve; the callers do
// that afterwards.
void AvatarStoredFrames::ResetStoredContact(StoredFrame& stored, int bone) {
  const std::uint32_t mask = maskOf(bone);
  stored.editedContacts &= ~mask;
  setMaskBit(stored.contactFlags, mask, (stored.computedContactFlags & mask) != 0);
  avatar_.Solving().ApplyContactEdits(&stored);
}

// Solves just the edited frame again; the frames after it keep their stored results.
int AvatarStoredFrames::EditContact(int frame, int bone, int state) {
  const RoadHold frames(manager_);
  StoredFrame* stored = FrameAt(frame);
  if (stored == nullptr) return kErrFrameIndex;
  RestoreStateBeforeFrame(frame - 1);
  EditStoredContact(*stored, bone, state);
  return 0;
}

// Checking both ends is enough, as the list has no gaps. The state is restored once, and each
// solve then continues from the frame before it. With start after end, no frame is changed.
int AvatarStoredFrames::BatchEditContact(int start, int end, int bone, int state) {
  const RoadHold frames(manager_);
  if (StoredFrameAt(start) == nullptr || StoredFrameAt(end) == nullptr) {
    return kErrFrameIndex;
  }
  RestoreStateBeforeFrame(start - 1);
  for (int frame = start; frame <= end; ++frame) {
    EditStoredContact(*FrameAt(frame), bone, state);
  }
  return 0;
}

int AvatarStoredFrames::ResetContactEdit(int frame, int bone) {
  const RoadHold frames(manager_);
  StoredFrame* stored = FrameAt(frame);
  if (stored == nullptr) return kErrFrameIndex;
  ResetStoredContact(*stored, bone);
  RestoreStateBeforeFrame(frame - 1);
  SolveStoredFrame(*stored);
  return 0;
}

int AvatarStoredFrames::BatchResetContactEdit(int start, int end, int bone) {
  const RoadHold frames(manager_);
  if (StoredFrameAt(start) == nullptr || StoredFrameAt(end) == nullptr) {
    return kErrFrameIndex;
  }
  RestoreStateBeforeFrame(start - 1);
  for (int frame = start; frame <= end; ++frame) {
    StoredFrame& stored = *FrameAt(frame);
    ResetStoredContact(stored, bone);
    SolveStoredFrame(stored);
  }
  return 0;
}

// The output is written only on success.
int AvatarStoredFrames::GetContactStatus(int frame, int bone, int* out) {
  const RoadHold frames(manager_);
  const StoredFrame* stored = StoredFrameAt(frame);
  if (stored == nullptr) return kErrFrameIndex;
  *out = (stored->contactFlags & maskOf(bone)) != 0 ? 1 : 0;
  return 0;
}

int AvatarStoredFrames::ResolveFrameRange(int start, int end) {
  const RoadHold frames(manager_);
  const int count = StoredFrameCount();
  if (!solvedMode(avatar_.Settings().CombinationMode()) || count == 0) return 0;
  // The range is limited to the stored frames; one that starts outside them is refused.
  if (start < 0 || start > count - 1) return kErrFrameIndex;
  // With 100 frames stored, a request for 90 to 150 solves 90 to 99.
  end = std::min(end, count - 1);
  AvatarOutputs& outputs = avatar_.Outputs();
  // The earlier setting is put back at the end, so a caller that had already suppressed the
  // outputs finds them still suppressed.
  const int savedSuppressed = outputs.OutputsSuppressed();
  outputs.SetOutputsSuppressed(true);
  RestoreStateBeforeFrame(start - 1);
  AvatarSolving& solving = avatar_.Solving();
  solving.SetResolvingContacts(true);
  for (int frame = start; frame <= end; ++frame) {
    StoredFrame& stored = *FrameAt(frame);
    // Discards the user's edits in the range, so that they no longer bind the contacts found by
    // this solve.
    stored.editedContacts = 0;
    solving.ApplyContactEdits(&stored);
    SolveStoredFrame(stored);
  }
  solving.SetResolvingContacts(false);
  outputs.SetOutputsSuppressed(savedSuppressed != 0);
  return 0;
}

// Here a start below zero is raised to the first frame, not refused: with 200 frames, -5 to 500
// becomes 0 to 199. An empty list returns at once.
void AvatarStoredFrames::CommitContactFlags(int start, int end) {
  const RoadHold frames(manager_);
  const int count = StoredFrameCount();
  if (start > count - 1) return;
  start = std::max(start, 0);
  end = std::min(end, count - 1);
  for (int frame = start; frame <= end; ++frame) {
    StoredFrame& stored = *FrameAt(frame);
    for (const int bone : kCommitOrder) {
      const std::uint32_t mask = maskOf(bone);
      // An edited bone keeps its earlier computed flag, because that is what ResetStoredContact
      // returns to.
      if ((stored.editedContacts & mask) == 0) {
        setMaskBit(stored.computedContactFlags, mask, (stored.contactFlags & mask) != 0);
      }
    }
  }
}

void AvatarStoredFrames::DebounceContacts(int start, int end, int level) {
  // Tested before the cast, which would turn a negative level into a huge unsigned one.
  if (level <= 0) return;
  const RoadHold frames(manager_);
  debounceContacts(storedFrames_, start, end, static_cast<std::uint32_t>(level));
}

void AvatarStoredFrames::ResolveStoredFrame(int index) {
  const RoadHold frames(manager_);
  StoredFrame* stored = FrameAt(index);
  if (stored == nullptr) return;
  const int mode = avatar_.Settings().CombinationMode();
  if (mode == kArmOnly || mode == kUpperBody) {
    // The outputs keep the frame as their last one: it is laid out in the frame kept for that.
    stored->Unpack(*shown_);
    shownIndex_ = index;
    avatar_.Outputs().OnCalculatedFrame(shown_.get());
    return;
  }
  if (!solvedMode(mode) || !stored->HasInput()) return;
  AvatarSolving& solving = avatar_.Solving();
  // Playback starts over at frame 0, and the filter must not blend it with frames from before.
  if (index == 0 && solving.IsSmoothingEnabled() != 0) solving.ResetSmoothing();
  solving.ApplyContactEdits(stored);
  stored->Unpack(*work_);
  resolvingStoredFrame_ = index;
  solving.SolveAndNotify(index, work_->quaternions, work_->accelerations, work_->angularRates);
  resolvingStoredFrame_ = -1;
}

void AvatarStoredFrames::ReplayStoredFrame(int index) {
  const RoadHold frames(manager_);
  StoredFrame* stored = FrameAt(index);
  if (stored == nullptr) return;
  avatar_.Outputs().ShowReplayedFrame(*stored, *work_);
  // The outputs' last frame, when it is this one, reads the same centre of mass.
  if (shownIndex_ == index) shown_->centreOfMass = stored->centreOfMass;
}

// A missing frame and a frame without a solver state give the same error.
int AvatarStoredFrames::PlaceFeetFromStoredFrame(int index) {
  const RoadHold frames(manager_);
  const StoredFrame* stored = StoredFrameAt(index);
  if (stored == nullptr || stored->state == nullptr) return kErrIndexOutOfRange;
  avatar_.Solving().PlaceFeetFromState(stored->state);
  return 0;
}

// The road is held for the whole write, so the frames cannot change halfway through the block.
bool AvatarStoredFrames::WriteFrameState(std::FILE* file) {
  const RoadHold frames(manager_);
  return writeFrameStateBlock(file, storedFrames_, avatar_.Outputs().BvhNodeCount());
}

bool AvatarStoredFrames::ReadFrameState(std::FILE* file, std::uint64_t version) {
  const RoadHold frames(manager_);
  return readFrameStateBlock(file, storedFrames_, version, avatar_.Outputs().BvhNodeCount());
}

}  // namespace ck
