// The stored frames' edits on behalf of the manager: the ".fcd" frame-state file, re-solving a
// range of frames and the contact edits forwarded to one avatar.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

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
  // 1 when the ".fcd" file opens for reading, else 0 with error 19.
  int FcdFileExists();
  // 1 when every avatar read its block, else 0 with error 19 and nothing changed: the file is
  // missing, its magic differs or its size does not fit the stored frames.
  int LoadFcdFile();
  // 0, or error 19 when the file cannot be written (an earlier file is then kept).
  int SaveFcdFile();
  // The delete's result, or error 19 when there is no ".fcd" file.
  int DeleteFcdFile();
  // Drops the edits of the avatar's frames start..end, re-solves and debounces them and keeps
  // the playback position; rewrites the ".fcd" file when one exists (else error 19).
  int ResolveFrames(int avatar, int start, int end);
  // The contact edits of one avatar; each rewrites the ".fcd" file after a successful edit and
  // returns the last error code (0 when all went well).
  int EditContact(int avatar, int frame, int bone, int state);
  int BatchEditContact(int avatar, int start, int end, int bone, int state);
  int ResetContactEdit(int avatar, int frame, int bone);
  int BatchResetContactEdit(int avatar, int start, int end, int bone);
  // Frames by which a foot contact ending inside a re-solved range is cut short (0..10).
  std::uint32_t FeetContactOptimizationLevel() const { return feetContactLevel_.load(); }
  void SetFeetContactOptimizationLevel(std::uint32_t level) { feetContactLevel_ = level; }

 private:
  template <typename Edit>
  int ForwardContactEdit(int avatar, Edit edit);

  MultiAvatarManager& manager_;
  std::string fcdPath_;
  std::uint64_t fcdVersion_ = 0;
  std::atomic<std::uint32_t> feetContactLevel_{2};
};

}  // namespace ck
