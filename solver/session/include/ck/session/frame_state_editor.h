// The stored frames' edits on behalf of the manager: the ".fcd" frame-state file, re-solving a
// range of frames and the contact edits forwarded to one avatar.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "ck/base/status.h"

namespace ck {

class MultiAvatarManager;

// Owned by the manager. Called from the client's threads: the contact exports and the
// pre-calculation of a recording. The path, version and file take no lock of their own: the
// client serialises these calls, as it does playback control. Re-solves and edits take the frame
// road lock around the avatar they change; the optimisation level is atomic because it may be
// set while a pre-calculation reads it.
class FrameStateEditor {
 public:
  explicit FrameStateEditor(MultiAvatarManager& manager) : manager_(manager) {}
  FrameStateEditor(const FrameStateEditor&) = delete;
  FrameStateEditor& operator=(const FrameStateEditor&) = delete;

  // Every avatar drops its stored frames and per-frame state.
  void ClearStoredFrames();
  void SetFcdFilePath(const char* path);
  const std::string& FcdFilePath() const { return fcdPath_; }
  std::uint64_t FcdVersion() const { return fcdVersion_; }
  // Success when the ".fcd" file opens for reading, else failure 19.
  Status FcdFileExists();
  // Success when every avatar read its block, else failure 19 and nothing changed: the file is
  // missing, its magic differs or its size does not fit the stored frames.
  Status LoadFcdFile();
  // Failure 19 when the file cannot be written (an earlier file is then kept).
  Status SaveFcdFile();
  // The delete's result, or 19 when there is no ".fcd" file (*missing then says why).
  int DeleteFcdFile(Status* missing);
  // Drops the edits of the avatar's frames start..end, re-solves and debounces them and keeps
  // the playback position; rewrites the ".fcd" file when one exists (else failure 19). Failure
  // 500 for an avatar outside the list, or the avatar's own refusal of the range.
  Status ResolveFrames(int avatar, int start, int end);
  // The contact edits of one avatar; each rewrites the ".fcd" file after a successful edit.
  // Failure 500 for an avatar outside the list, the avatar's refusal, or the save's failure.
  Status EditContact(int avatar, int frame, int bone, int state);
  Status BatchEditContact(int avatar, int start, int end, int bone, int state);
  Status ResetContactEdit(int avatar, int frame, int bone);
  Status BatchResetContactEdit(int avatar, int start, int end, int bone);
  // Frames by which a foot contact ending inside a re-solved range is cut short (0..10).
  std::uint32_t FeetContactOptimizationLevel() const { return feetContactLevel_.load(); }
  void SetFeetContactOptimizationLevel(std::uint32_t level) { feetContactLevel_ = level; }

 private:
  template <typename Edit>
  Status ForwardContactEdit(int avatar, Edit edit);

  MultiAvatarManager& manager_;
  std::string fcdPath_;
  std::uint64_t fcdVersion_ = 0;
  std::atomic<std::uint32_t> feetContactLevel_{2};
};

}  // namespace ck
