// The stored frames of a pre-calculated raw recording: storing them, the user's contact edits
// re-solved from the frame before, showing them during playback, and this avatar's block of the
// ".fcd" frame-state file.
//
// The operations take the frame road lock, so that a frame re-solved for the caller never
// interleaves with a format change or a live frame.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "ck/base/vector_math.h"
#include "ck/solving/calculated_frame.h"
#include "ck/solving/stored_frame.h"

namespace ck {

class Avatar;
class MultiAvatarManager;

// Takes the frames a pre-calculation stores, in place of storing them on the solving thread,
// while the avatar's frames are packed and stored on a thread of its own.
class IStoredFrameFeed {
 public:
  // A solved frame to be stored (with its contact data when full); frame is valid only during
  // the call.
  virtual void FeedFrame(const CalculatedFrame& frame, bool full) = 0;

 protected:
  ~IStoredFrameFeed() = default;
};

class AvatarStoredFrames final {
 public:
  AvatarStoredFrames(Avatar& avatar, MultiAvatarManager& manager);
  AvatarStoredFrames(const AvatarStoredFrames&) = delete;
  AvatarStoredFrames& operator=(const AvatarStoredFrames&) = delete;

  int StoredFrameCount() const { return storedCount_.load(); }
  // A frame of a pre-calculation could not be stored because memory ran out.
  bool StoringFailed() const { return storingFailed_; }
  // Null outside 0..count-1.
  const StoredFrame* StoredFrameAt(int index) const;
  // Memory the stored frames hold.
  std::size_t HeldBytes() const;
  // Only the frames go (before a recording is pre-calculated again).
  void DropStoredFrames();
  // The frames and every per-frame state of a processed recording go.
  void ClearStoredFrames();
  // Root position of the recording's set-up, as its file stored it.
  Eigen::Vector3f RecordingRootPosition() const { return recordingRootPosition_; }

  // The solver (and before frame 0 the parser) as they stood before stored frame index + 1;
  // -1 restores the recorded integral state.
  int RestoreStateBeforeFrame(int index);
  // Contact edits of stored frames, each re-solved from the frame before; 0, or 701 for a frame
  // outside the stored frames (both ends of a range are checked before anything changes). The
  // edits, the range re-solve, the restore and the feet placement also write their error to the
  // last-error record, where the frame-state editor and the playback read it; the status query
  // only returns it.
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

  // While a feed is set, the frames a pre-calculation stores go to it instead of into the list.
  // Set and cleared by the thread that holds the frame road, while no frame of the avatar is on
  // its way.
  void SetStoredFrameFeed(IStoredFrameFeed* feed) { feed_ = feed; }
  // A frame stored at the end of the list: on the pre-calculation's thread, or on the feed's
  // storing thread for a frame the feed took (the feed's owner holds the road for it).
  void StoreFedFrame(CalculatedFrame* frame, bool full);

  // Steps of a frame's output sequence (the outputs call them): stored during a
  // pre-calculation, results taken back while it is re-solved.
  void StoreFrame(CalculatedFrame* frame);
  void UpdateStoredFrame(CalculatedFrame* frame);
  // As a recording's set-up stored it (the calibration role applies the set-up).
  void SetRecordingRootPosition(const Eigen::Vector3f& position) {
    recordingRootPosition_ = position;
  }

 private:
  StoredFrame* FrameAt(int index);
  void DropStoredFramesLocked();
  void SolveStoredFrame(StoredFrame& stored);
  void EditStoredContact(StoredFrame& stored, int bone, int state);
  void ResetStoredContact(StoredFrame& stored, int bone);

  Avatar& avatar_;
  MultiAvatarManager& manager_;
  StoredFrameList storedFrames_;
  // The stored frame last handed to the outputs whole (modes without a solve), which the outputs
  // keep as their last frame until the next one, and the one it was made from (-1: none). Like
  // the work frame below, used only under the frame road lock.
  std::unique_ptr<UnpackedFrame> shown_ = std::make_unique<UnpackedFrame>();
  int shownIndex_ = -1;
  // A stored frame laid out whole for one restore, solve or replay.
  std::unique_ptr<UnpackedFrame> work_ = std::make_unique<UnpackedFrame>();
  // The list changes only under the frame road lock; its count is read by queries and the
  // playback thread without it, so it is kept apart as an atomic.
  std::atomic<int> storedCount_{0};
  // A frame could not be stored (memory ran out) since the frames were last dropped.
  bool storingFailed_ = false;
  // See SetStoredFrameFeed: read by the solving thread.
  std::atomic<IStoredFrameFeed*> feed_{nullptr};
  // The stored frame being re-solved, whose results go back into it; -1 outside a re-solve.
  int resolvingStoredFrame_ = -1;
  Eigen::Vector3f recordingRootPosition_ = Eigen::Vector3f::Zero();
};

}  // namespace ck
