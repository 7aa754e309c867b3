// A simulated suit performing a clip, solved by the solver library on a thread of its own at the
// suit's pace, its player calls going to the tool's player factory.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "stagelet/stageplay_factory.h"

namespace stageplay_view {

struct FeedOptions {
  std::string clip = "01_01.bvh";  // a clip of the simulator's folder, or a path
  double clipSeconds = 20;         // of the clip, after the calibration postures
  int actors = 1;                  // each one fed the same suit
  int withDisplacement = 0;        // the BVH frames' layout (CkSetBvhDataFormat)
  int rotationOrder = 1;
};

// The feed thread simulates the suit, starts the library with one avatar per actor and the
// factory as its player, then pushes the recording's device frames again and again (each posture
// calibrated while it is held, the first time through) until stopped; it ends the library before
// it ends. Progress and problems go to the log.
class ClipFeed {
 public:
  ClipFeed(const FeedOptions& options, tlcore::solver::stage_play::IStageplayFactory& factory,
           std::FILE* log);
  ~ClipFeed();
  ClipFeed(const ClipFeed&) = delete;
  ClipFeed& operator=(const ClipFeed&) = delete;

  void start();
  // Asks the thread to end and waits for it.
  void stop();
  // True once the thread has ended by itself (after a failure).
  bool failed() const { return m_failed.load(); }

 private:
  void run();

  FeedOptions m_options;
  tlcore::solver::stage_play::IStageplayFactory& m_factory;
  std::FILE* m_log;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_failed{false};
  std::thread m_thread;
};

}  // namespace stageplay_view
