// One solved body (actor): a small facade over the parts that carry its roles.
//
//   Input()         binding, scale table, receiving status, packets and samples, the parser
//   Solving()       the solver's run: integral state, contacts, smoothing, zeroing, foot lock
//   Outputs()       BVH format and placement, the per-frame output sequence, player, file exports
//   StoredFrames()  stored frames of a raw recording, contact edits, the frame-state block
//   Props()         the seven prop slots
//   Calibration()   pose calibration, the calibration file, a recording's stored set-up
//   Settings()      combination mode, body dimensions, solver parameters, last-frame queries
//
// Callers change the avatar through the operations of its roles; each operation keeps the
// avatar's invariants (frame road lock, counters, re-solves) itself. The machinery inside (solver,
// body model, parser, converter, exporters, tables) is shown read-only. The roles work with each
// other through their public operations alone; only the avatar itself reaches three private
// ones: it ends the input as it goes, hands the solver's frames to the outputs and renumbers
// the outputs.
#pragma once

#include <array>

#include "ck/session/avatar_calibration.h"
#include "ck/session/avatar_input.h"
#include "ck/session/avatar_outputs.h"
#include "ck/session/avatar_props.h"
#include "ck/session/avatar_settings.h"
#include "ck/session/avatar_solving.h"
#include "ck/session/avatar_stored_frames.h"

namespace ck {

class MultiAvatarManager;

class Avatar final {
 public:
  static constexpr int kMaxNameLength = 31;

  Avatar(MultiAvatarManager& manager, int index);
  ~Avatar();
  Avatar(const Avatar&) = delete;
  Avatar& operator=(const Avatar&) = delete;

  int Index() const { return index_; }
  void SetIndex(int index);
  const char* Name() const { return name_.data(); }
  // 0 when renamed; error 503 for a name of 32 characters or more, which keeps the old name.
  int SetName(const char* name);

  AvatarInput& Input() { return input_; }
  const AvatarInput& Input() const { return input_; }
  AvatarSolving& Solving() { return solving_; }
  const AvatarSolving& Solving() const { return solving_; }
  AvatarOutputs& Outputs() { return outputs_; }
  const AvatarOutputs& Outputs() const { return outputs_; }
  AvatarStoredFrames& StoredFrames() { return storedFrames_; }
  const AvatarStoredFrames& StoredFrames() const { return storedFrames_; }
  AvatarProps& Props() { return props_; }
  const AvatarProps& Props() const { return props_; }
  AvatarCalibration& Calibration() { return calibration_; }
  const AvatarCalibration& Calibration() const { return calibration_; }
  AvatarSettings& Settings() { return settings_; }
  const AvatarSettings& Settings() const { return settings_; }

 private:
  static std::array<char, 260> DefaultName(int index);

  int index_;
  std::array<char, 260> name_;
  // Built in this order: each part may link to the parts above it.
  AvatarInput input_;
  AvatarSettings settings_;
  AvatarCalibration calibration_;
  AvatarSolving solving_;
  AvatarStoredFrames storedFrames_;
  AvatarProps props_;
  AvatarOutputs outputs_;
};

}  // namespace ck
