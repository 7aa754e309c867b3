// Threads that call the library again and again while others do the same, for the tests that
// hammer the library from several threads at once.
//
// How long a scenario hammers only decides how much it tries; no assertion depends on time or
// on the machine's load. A watchdog ends the program when a scenario hangs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CkLib.h"
#include "support/ck_fixture.h"
#include "support/temp_folder.h"

namespace hammer {

// Runs body(round) on a thread of its own, round after round, until stopped.
class Loop {
 public:
  explicit Loop(std::function<void(int round)> body);
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // Lets the current round finish and joins the thread.
  void Stop();
  int Rounds() const { return rounds_.load(); }
  // True once at least `rounds` rounds have run (waiting at most a generous time).
  bool WaitForRounds(int rounds);

 private:
  std::function<void(int)> body_;
  std::atomic<bool> stop_{false};
  std::atomic<int> rounds_{0};
  std::thread thread_;
};

// True once the condition holds, polled for at most a generous time.
bool WaitFor(const std::function<bool()>& condition);

// Ends the program with a message when it is not dismissed in time: a deadlock fails the test
// program instead of hanging it.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(240));
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable dismissed_;
  bool done_ = false;
  std::thread thread_;
};

// The swaying actors of the test support as a device stream: avatar a's 17 body sensors carry
// ids 1 + 17 a ... 17 + 17 a (suit type 0), pushed with CkPushData in chunks that cut packets in
// two.
class ClipPusher {
 public:
  explicit ClipPusher(int avatars);
  // Pushes the next device frame of every avatar.
  void PushNextFrame();
  int FramesPushed() const { return frame_.load(); }

 private:
  int avatars_;
  std::atomic<int> frame_{0};
};

// Counts frames whose calculation data (CkRegisterCalculatedDataBoardcastHandle) hold a number
// that is not finite, and frames in all.
struct FrameAudit {
  std::atomic<int> frames{0};
  std::atomic<int> nonFinite{0};

  // Registers the callback and switches the broadcast on.
  void Register();
  static void OnCalculatedData(void* user, int avatar, const void* header, const float* values);
};

// True when every number of the record is finite.
bool finiteCalculatedData(const CalculatedData& data);

// A library with data folders in a fresh temporary folder and a watchdog, for every scenario.
class HammerTest : public CkLibTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Suit type 0 and `count` avatars, avatar a bound to the clip's ids 1 + 17 a ...
  void CreateActors(int count);
  // Lets the loops run side by side for the scenario's time, and on until each has made at least
  // minRounds rounds (however busy the machine), then stops them.
  static void RunSideBySide(const std::vector<Loop*>& loops, int minRounds = 8,
                            std::chrono::milliseconds duration = std::chrono::milliseconds(1500));

  testsupport::TempFolder folder{"ckhammer"};
  Watchdog watchdog;
};

}  // namespace hammer
