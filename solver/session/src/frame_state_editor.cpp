// The ".fcd" frame-state file of the stored frames and the edits forwarded to the avatars.
#include "ck/session/frame_state_editor.h"

#include <cstdio>
#include <memory>

#include "ck/base/last_error.h"
#include "ck/base/library_version.h"
#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "ck/session/frame_state_file.h"
#include "ck/session/multi_avatar_manager.h"
#include "platform/file_system.h"

namespace ck {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

void FrameStateEditor::ClearStoredFrames() {
  for (int i = 0; i < manager_.AvatarCount(); ++i) manager_.AvatarAt(i)->ClearStoredFrames();
}

void FrameStateEditor::SetFcdFilePath(const char* path) { fcdPath_ = path != nullptr ? path : ""; }

int FrameStateEditor::FcdFileExists() {
  File file(fcdPath_.empty() ? nullptr : std::fopen(fcdPath_.c_str(), "rb"));
  if (!file) {
    setLastError(kErrOpenFcd);
    return 0;
  }
  return 1;
}

int FrameStateEditor::LoadFcdFile() {
  clearLastError();
  File file(fcdPath_.empty() ? nullptr : platform::openRegularFileForReading(fcdPath_.c_str()));
  if (!file) {
    setLastError(kErrOpenFcd);
    return 0;
  }
  std::uint64_t version = 0;
  if (!readFrameStateHeader(file.get(), &version)) {
    setLastError(kErrOpenFcd);
    return 0;
  }
  // The file carries no frame count: one written for other stored frames (another recording,
  // other avatars or props) is refused whole rather than read into the wrong frames.
  std::uint64_t expected = kFrameStateHeaderSize;
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    Avatar* avatar = manager_.AvatarAt(i);
    expected += frameStateBlockSize(static_cast<std::size_t>(avatar->StoredFrameCount()),
                                    avatar->BvhNodeCount(), version);
  }
  const std::int64_t size = platform::fileSize(file.get());
  if (size < 0 || static_cast<std::uint64_t>(size) != expected) {
    setLastError(kErrOpenFcd);
    return 0;
  }
  // Every block is checked before any is applied: a file with a state that is no number, or a
  // contact of a bone that has none, changes nothing.
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    Avatar* avatar = manager_.AvatarAt(i);
    if (!checkFrameStateBlock(file.get(), static_cast<std::size_t>(avatar->StoredFrameCount()),
                              version, avatar->BvhNodeCount())) {
      setLastError(kErrOpenFcd);
      return 0;
    }
  }
  if (std::fseek(file.get(), static_cast<long>(kFrameStateHeaderSize), SEEK_SET) != 0) {
    setLastError(kErrOpenFcd);
    return 0;
  }
  fcdVersion_ = version;
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    manager_.AvatarAt(i)->ReadFrameState(file.get(), version);
  }
  return 1;
}

int FrameStateEditor::SaveFcdFile() {
  if (fcdPath_.empty()) return setLastError(kErrOpenFcd);
  // Written beside the file and moved over it, so that a failed write keeps the edits saved
  // before.
  const std::string temporary = fcdPath_ + ".tmp";
  File file(std::fopen(temporary.c_str(), "wb"));
  if (!file) return setLastError(kErrOpenFcd);
  bool written = writeFrameStateHeader(file.get(), libraryVersion());
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    if (written) written = manager_.AvatarAt(i)->WriteFrameState(file.get());
  }
  written = std::fflush(file.get()) == 0 && written;
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), fcdPath_.c_str()) != 0) {
    std::remove(temporary.c_str());
    return setLastError(kErrOpenFcd);
  }
  return 0;
}

int FrameStateEditor::DeleteFcdFile() {
  if (FcdFileExists() == 0) return kErrOpenFcd;
  return std::remove(fcdPath_.c_str());
}

int FrameStateEditor::ResolveFrames(int avatar, int start, int end) {
  Avatar* target = manager_.AvatarAt(avatar);
  if (target == nullptr) return kErrAvatarIndex;
  {
    const RoadHold frames(manager_);
    const unsigned position = manager_.Playback().LastPlayed();
    const int refused = target->ResolveFrameRange(start, end);
    if (refused != 0) return refused;
    target->DebounceContacts(start, end, static_cast<int>(feetContactLevel_.load()));
    target->CommitContactFlags(start, end);
    // The re-solve left the solver after the range: the playback position is re-established.
    manager_.Playback().SetPlayingPositionLocked(position);
  }
  File exists(fcdPath_.empty() ? nullptr : std::fopen(fcdPath_.c_str(), "rb"));
  if (!exists) return setLastError(kErrOpenFcd);
  exists.reset();
  return SaveFcdFile();
}

template <typename Edit>
int FrameStateEditor::ForwardContactEdit(int avatar, Edit edit) {
  clearLastError();
  Avatar* target = manager_.AvatarAt(avatar);
  if (target == nullptr) return lastErrorCode();
  int result;
  {
    const RoadHold frames(manager_);
    result = edit(*target);
  }
  if (result == 0) SaveFcdFile();
  return lastErrorCode();
}

int FrameStateEditor::EditContact(int avatar, int frame, int bone, int state) {
  return ForwardContactEdit(avatar, [&](Avatar& a) { return a.EditContact(frame, bone, state); });
}

int FrameStateEditor::BatchEditContact(int avatar, int start, int end, int bone, int state) {
  return ForwardContactEdit(avatar,
                            [&](Avatar& a) { return a.BatchEditContact(start, end, bone, state); });
}

int FrameStateEditor::ResetContactEdit(int avatar, int frame, int bone) {
  return ForwardContactEdit(avatar, [&](Avatar& a) { return a.ResetContactEdit(frame, bone); });
}

int FrameStateEditor::BatchResetContactEdit(int avatar, int start, int end, int bone) {
  return ForwardContactEdit(avatar,
                            [&](Avatar& a) { return a.BatchResetContactEdit(start, end, bone); });
}

}  // namespace ck
