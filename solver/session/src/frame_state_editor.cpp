// The ".fcd" frame-state file of the stored frames and the edits forwarded to the avatars.
#include "ck/session/frame_state_editor.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "ck/base/library_version.h"
#include "ck/base/status.h"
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
  for (int i = 0; i < manager_.AvatarCount(); ++i)
    manager_.AvatarAt(i)->StoredFrames().ClearStoredFrames();
}

void FrameStateEditor::SetFcdFilePath(const char* path) { fcdPath_ = path != nullptr ? path : ""; }

Status FrameStateEditor::FcdFileExists() {
  File file(fcdPath_.empty() ? nullptr : std::fopen(fcdPath_.c_str(), "rb"));
  if (!file) return Status::Failure(kErrOpenFcd);
  return Status();
}

Status FrameStateEditor::LoadFcdFile() {
  // A failure's system code names only what failed from here on.
  errno = 0;
  File file(fcdPath_.empty() ? nullptr : platform::openRegularFileForReading(fcdPath_.c_str()));
  if (!file) return Status::Failure(kErrOpenFcd);
  std::uint64_t version = 0;
  if (!readFrameStateHeader(file.get(), &version)) return Status::Failure(kErrOpenFcd);
  // The file carries no frame count: one written for other stored frames (another recording,
  // other avatars or props) is refused whole rather than read into the wrong frames.
  std::uint64_t expected = kFrameStateHeaderSize;
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    Avatar* avatar = manager_.AvatarAt(i);
    expected +=
        frameStateBlockSize(static_cast<std::size_t>(avatar->StoredFrames().StoredFrameCount()),
                            avatar->Outputs().BvhNodeCount(), version);
  }
  const std::int64_t size = platform::fileSize(file.get());
  if (size < 0 || static_cast<std::uint64_t>(size) != expected) {
    return Status::Failure(kErrOpenFcd);
  }
  // Every block is checked before any is applied: a file with a state that is no number, or a
  // contact of a bone that has none, changes nothing.
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    Avatar* avatar = manager_.AvatarAt(i);
    if (!checkFrameStateBlock(file.get(),
                              static_cast<std::size_t>(avatar->StoredFrames().StoredFrameCount()),
                              version, avatar->Outputs().BvhNodeCount())) {
      return Status::Failure(kErrOpenFcd);
    }
  }
  if (std::fseek(file.get(), static_cast<long>(kFrameStateHeaderSize), SEEK_SET) != 0) {
    return Status::Failure(kErrOpenFcd);
  }
  fcdVersion_ = version;
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    manager_.AvatarAt(i)->StoredFrames().ReadFrameState(file.get(), version);
  }
  return Status();
}

Status FrameStateEditor::SaveFcdFile() {
  if (fcdPath_.empty()) return Status::Failure(kErrOpenFcd);
  // Written beside the file and moved over it, so that a failed write keeps the edits saved
  // before.
  const std::string temporary = fcdPath_ + ".tmp";
  File file(std::fopen(temporary.c_str(), "wb"));
  if (!file) return Status::Failure(kErrOpenFcd);
  bool written = writeFrameStateHeader(file.get(), libraryVersion());
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    if (written) written = manager_.AvatarAt(i)->StoredFrames().WriteFrameState(file.get());
  }
  written = std::fflush(file.get()) == 0 && written;
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), fcdPath_.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Status::Failure(kErrOpenFcd);
  }
  return Status();
}

int FrameStateEditor::DeleteFcdFile(Status* missing) {
  const Status exists = FcdFileExists();
  if (!exists.Ok()) {
    *missing = exists;
    return kErrOpenFcd;
  }
  return std::remove(fcdPath_.c_str());
}

Status FrameStateEditor::ResolveFrames(int avatar, int start, int end) {
  Avatar* target = manager_.AvatarAt(avatar);
  if (target == nullptr) return Status::Failure(kErrAvatarIndex);
  {
    const RoadHold frames(manager_);
    const unsigned position = manager_.Playback().LastPlayed();
    const int refused = target->StoredFrames().ResolveFrameRange(start, end);
    if (refused != 0) return Status::Failure(refused);
    target->StoredFrames().DebounceContacts(start, end, static_cast<int>(feetContactLevel_.load()));
    target->StoredFrames().CommitContactFlags(start, end);
    // The re-solve left the solver after the range: the playback position is re-established.
    manager_.Playback().SetPlayingPositionLocked(position);
  }
  File exists(fcdPath_.empty() ? nullptr : std::fopen(fcdPath_.c_str(), "rb"));
  if (!exists) return Status::Failure(kErrOpenFcd);
  exists.reset();
  return SaveFcdFile();
}

template <typename Edit>
Status FrameStateEditor::ForwardContactEdit(int avatar, Edit edit) {
  Avatar* target = manager_.AvatarAt(avatar);
  if (target == nullptr) return Status::Failure(kErrAvatarIndex);
  {
    const RoadHold frames(manager_);
    const int refused = edit(*target);
    if (refused != 0) return Status::Failure(refused);
  }
  return SaveFcdFile();
}

Status FrameStateEditor::EditContact(int avatar, int frame, int bone, int state) {
  return ForwardContactEdit(
      avatar, [&](Avatar& a) { return a.StoredFrames().EditContact(frame, bone, state); });
}

Status FrameStateEditor::BatchEditContact(int avatar, int start, int end, int bone, int state) {
  return ForwardContactEdit(avatar, [&](Avatar& a) {
    return a.StoredFrames().BatchEditContact(start, end, bone, state);
  });
}

Status FrameStateEditor::ResetContactEdit(int avatar, int frame, int bone) {
  return ForwardContactEdit(
      avatar, [&](Avatar& a) { return a.StoredFrames().ResetContactEdit(frame, bone); });
}

Status FrameStateEditor::BatchResetContactEdit(int avatar, int start, int end, int bone) {
  return ForwardContactEdit(
      avatar, [&](Avatar& a) { return a.StoredFrames().BatchResetContactEdit(start, end, bone); });
}

}  // namespace ck
