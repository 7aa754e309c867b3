// One actor's file of the processed BVH export, written by the application: the hierarchy rebuilt
// from the actor's current BVH skeleton, TAB indentation, "%g" numbers, header lines ended by a
// line feed, value lines by a blank, a carriage return and a line feed; an optional T-pose frame
// (every rotation 0, the positions at the joints' offsets) before the first frame, after the last,
// or both. "Frames:" states the frames the file holds when it is finished.
//
// One thread at a time: opened on the GUI thread, then written and finished on the replay thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bvh_text/bvh_text_parser.h"

namespace tlcore {
namespace solver {
class Actor;
class ActorSolver;
}  // namespace solver
}  // namespace tlcore

class ProcessedBvhWriter {
 public:
  enum TPoseMode : std::uint32_t {
    kUnavailable = 0,
    kHeadFrame = 1,
    kTailFrame = 2,
    kHeadAndTail = 3
  };

  // The actor's skeleton and frequency come from the actor solver when the file opens.
  ProcessedBvhWriter(tlcore::solver::Actor* actor, tlcore::solver::ActorSolver* solver);
  ~ProcessedBvhWriter();
  ProcessedBvhWriter(const ProcessedBvhWriter&) = delete;
  ProcessedBvhWriter& operator=(const ProcessedBvhWriter&) = delete;

  // Creates the file (binary, replacing one there) and writes the header with frameCount on its
  // "Frames:" line, then the head T-pose frame when the mode has one. False, with nothing written,
  // when the file cannot be made or the actor has no skeleton.
  bool Open(const std::string& path);
  // The header: hierarchy, "MOTION", "Frames:", "Frame Time:" with 7 decimals. Nothing for null.
  void WriteHeader(std::FILE* stream);
  // One value line; nothing while no file is open.
  void WriteFrame(const float* values, std::size_t count);
  // The tail T-pose frame when the mode has one; "Frames:" rewritten when the file holds another
  // number of frames than the header said (a cancelled or short export); the file closed.
  void Finish();

  tlcore::solver::Actor* actor() const { return actor_; }
  int avatar() const { return avatar_; }
  std::uint32_t framesWritten() const { return framesWritten_; }

  std::uint32_t tPoseMode = kUnavailable;
  std::uint32_t frameCount = 0;  // the number of frames the header states

 private:
  std::string HeaderText(std::uint32_t frames) const;
  // Replaces the header at the start of the file by one that states the frames written, moving
  // the value lines when its length changes.
  bool RewriteFrameCount();

  tlcore::solver::Actor* actor_;
  tlcore::solver::ActorSolver* solver_;
  int avatar_ = -1;
  std::unique_ptr<BvhTextParser> parser;  // owns the joints
  BvhTextJoint* root = nullptr;
  std::uint32_t channelCount = 0;  // the values of one frame: the parser's columns
  float frameTime = 0;             // seconds per frame
  std::vector<float> tPose;        // empty without T-pose frames
  std::FILE* file = nullptr;
  std::string path_;
  std::size_t headerBytes_ = 0;  // the header's length in the file
  std::uint32_t framesWritten_ = 0;
  std::string line_;  // the value line being formatted
};
