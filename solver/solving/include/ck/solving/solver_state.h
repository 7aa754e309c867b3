// The solver's accumulated estimate: the state published with the last frame, the working copy a
// frame corrects, and their capture into and restore from the integral-state record.
#pragma once

#include <Eigen/Dense>

#include "CkLib/ck_solver.h"
#include "ck/base/standard_bone_table.h"
#include "ck/base/vector_math.h"
#include "ck/solving/calculated_frame.h"

namespace ck {

// The input frame an integral-state record carries.
struct RecordedInput {
  float quats[kBoneCount][4];
  float acc[kBoneCount][3];
  float rates[kBoneCount][3];
};

class SolverState {
 public:
  // Sizes both estimates (126 zeros each).
  void Allocate();
  const Eigen::VectorXd& Current() const { return state_; }
  const Eigen::VectorXd& Work() const { return work_; }
  Eigen::VectorXd& Work() { return work_; }
  // A frame starts from the last estimate and publishes its working copy when done.
  void BeginFrame() { work_ = state_; }
  void Commit() { state_ = work_; }

  // Writes the contact switches, the segments and the covariance after what the record holds so
  // far; returns the number of bytes added.
  int Capture(const KalmanParams& params, const Eigen::MatrixXd& covariance,
              IntegralState* record) const;
  // Takes both estimates and the covariance from a record, and hands back its input frame.
  void Restore(const IntegralState* record, Eigen::MatrixXd& covariance, RecordedInput* input);
  // Takes a stored frame's state and covariance where it has them.
  void RestoreFrame(const CalculatedFrame* frame, Eigen::MatrixXd& covariance);
  // Replaces both estimates; false (and nothing changed) unless there are 126 values.
  bool Replace(const Eigen::VectorXd& values);
  // Moves the body so that the hips stand at offset; velocities are kept.
  void ZeroOut(const Eigen::Vector3f& offset);

  int Version() const { return version_; }
  void SetVersion(int version) { version_ = version; }

 private:
  Eigen::VectorXd work_;
  Eigen::VectorXd state_;
  int version_ = 1;
};

}  // namespace ck
