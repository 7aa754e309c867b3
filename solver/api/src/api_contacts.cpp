// Exports of contact editing: the stored frames of a pre-calculated raw recording.
#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "ck/session/frame_state_editor.h"

using namespace ck;

namespace {

constexpr int kContactBoneLimit = 15;
constexpr unsigned kMaxFeetContactLevel = 10;

// A bone index that a contact mask can hold; negative ones would shift out of range.
bool editableContactBone(int bone) { return bone >= 0 && bone < kContactBoneLimit; }

bool solvedMode(int mode) { return mode == kFullBody || mode == kLowerBody; }

// The checks every edit makes before the avatar's own: bone (22), running mode (704) and the
// avatar's combination mode (705, also for an avatar that does not exist). Null when one fails.
MultiAvatarManager* editChecks(int avatar, int bone) {
  if (!editableContactBone(bone)) {
    setLastError(kErrUnknownType);
    return nullptr;
  }
  MultiAvatarManager* manager = requireManager();
  if (manager == nullptr) return nullptr;
  if (manager->RunningMode() != 1) {
    setLastError(kErrContactEditRealtime);
    return nullptr;
  }
  const bool exists = avatar >= 0 && avatar < manager->AvatarCount();
  if (!exists || !solvedMode(manager->AvatarAt(avatar)->Settings().CombinationMode())) {
    setLastError(kErrContactEditMode);
    return nullptr;
  }
  return manager;
}

// Frames of the pre-calculated recording, or 0.
int storedTotal(MultiAvatarManager& manager) {
  DataPlayRaw& playback = manager.Playback();
  return playback.IsPreCalculated() ? static_cast<int>(playback.TotalFrames()) : 0;
}

// The common road of the four contact edits: refused inside a frame callback, then under the
// export hold with the avatar and bone checked, the edit itself on the manager's frame states.
template <typename Edit>
int editContacts(int avatar, int contactBone, Edit edit) {
  if (refusedInsideFrame()) return kErrRunningMode;
  const ExportHold hold;
  MultiAvatarManager* manager = editChecks(avatar, contactBone);
  if (manager == nullptr) return lastErrorCode();
  return setLastError(edit(manager->FrameStates()));
}

}  // namespace

extern "C" {

CKLIB_API int CkEditContact(int avatar, int frame, int contactBone, int state) {
  return atBoundaryWithCode([&] {
    return editContacts(avatar, contactBone, [&](FrameStateEditor& states) {
      return states.EditContact(avatar, frame, contactBone, state);
    });
  });
}

CKLIB_API int CkBatchEditContact(int avatar, int startFrame, int endFrame, int contactBone,
                                 int state) {
  return atBoundaryWithCode([&] {
    return editContacts(avatar, contactBone, [&](FrameStateEditor& states) {
      if (endFrame < startFrame) return Status::Failure(kErrFrameOrder);
      return states.BatchEditContact(avatar, startFrame, endFrame, contactBone, state);
    });
  });
}

CKLIB_API int CkResetContactEditStatus(int avatar, int frame, int contactBone) {
  return atBoundaryWithCode([&] {
    return editContacts(avatar, contactBone, [&](FrameStateEditor& states) {
      return states.ResetContactEdit(avatar, frame, contactBone);
    });
  });
}

CKLIB_API int CkBatchResetContactEditStatus(int avatar, int startFrame, int endFrame,
                                            int contactBone) {
  return atBoundaryWithCode([&] {
    return editContacts(avatar, contactBone, [&](FrameStateEditor& states) {
      if (endFrame < startFrame) return Status::Failure(kErrFrameOrder);
      return states.BatchResetContactEdit(avatar, startFrame, endFrame, contactBone);
    });
  });
}

CKLIB_API int CkResetContactEidt(void) {
  return atBoundaryWithCode([&]() -> int {
    if (refusedInsideFrame()) return kErrRunningMode;
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return lastErrorCode();
    if (manager->RunningMode() != 1) return setLastError(kErrContactEditRealtime);
    const int total = storedTotal(*manager);
    FrameStateEditor& states = manager->FrameStates();
    // What the re-solves report is of no concern: the record starts afresh after them.
    if (total > 0) {
      for (int i = 0; i < manager->AvatarCount(); ++i) states.ResolveFrames(i, 0, total - 1);
    }
    clearLastError();
    Status missing = states.FcdFileExists();
    if (!missing.Ok()) {
      setLastError(missing);  // error 19 stays
      return 0;
    }
    const int deleted = states.DeleteFcdFile(&missing);
    setLastError(missing);
    return deleted;
  });
}

CKLIB_API int CkCalculateFrames(int avatar, int startFrame, int endFrame) {
  return atBoundaryWithCode([&]() -> int {
    if (refusedInsideFrame()) return kErrRunningMode;
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return lastErrorCode();
    if (manager->RunningMode() != 1) return setLastError(kErrContactEditRealtime);
    const bool exists = avatar >= 0 && avatar < manager->AvatarCount();
    if (!exists || !solvedMode(manager->AvatarAt(avatar)->Settings().CombinationMode())) {
      return setLastError(kErrContactEditMode);
    }
    if (endFrame < startFrame) return setLastError(kErrFrameOrder);
    const int result =
        setLastError(manager->FrameStates().ResolveFrames(avatar, startFrame, endFrame));
    // A missing ".fcd" file is reported but does not undo the re-solve.
    return result == kErrOpenFcd ? 0 : result;
  });
}

CKLIB_API int CkGetContactStatus(int avatar, int frame, int contactBone, int* state) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    if (!editableContactBone(contactBone)) return setLastError(kErrUnknownType);
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return lastErrorCode();
    if (manager->RunningMode() != 1) return setLastError(kErrRunningMode);
    Avatar* a = avatarAt(*manager, avatar);
    if (a == nullptr) return lastErrorCode();
    if (state == nullptr) return setLastError(kErrInvalidPointer);
    return reported(a->StoredFrames().GetContactStatus(frame, contactBone, state));
  });
}

CKLIB_API void CkSetFeetContactOptimizationLevel(unsigned level) {
  atBoundary([&] {
    const ExportHold hold;
    if (level > kMaxFeetContactLevel) {
      setLastError(kErrLevel);
      return;
    }
    if (MultiAvatarManager* manager = requireManager()) {
      manager->FrameStates().SetFeetContactOptimizationLevel(level);
    }
  });
}

CKLIB_API int CkGetFeetContactOptimizationLevel(void) {
  return atBoundary<int>(0, [&]() -> int {
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    return manager != nullptr
               ? static_cast<int>(manager->FrameStates().FeetContactOptimizationLevel())
               : 0;
  });
}

CKLIB_API int Ck_TEST_FeetConstraintOptimization(int avatar, int level) {
  return atBoundaryWithCode([&]() -> int {
    if (refusedInsideFrame()) return kErrRunningMode;
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return lastErrorCode();
    if (manager->RunningMode() != 1) return setLastError(kErrRunningMode);
    // A negative level would wrap to a huge count of frames: it switches the shortening off.
    manager->FrameStates().SetFeetContactOptimizationLevel(
        level < 0 ? 0u : static_cast<unsigned>(level));
    return setLastError(manager->FrameStates().ResolveFrames(avatar, 0, storedTotal(*manager) - 1));
  });
}

}  // extern "C"
