// Threads that call the library again and again while others do the same, for the tests that
// hammer the library from several threads at once.
//
// The threads of a scenario take their work in bounded steps, and no thread runs more than a
// couple of steps ahead of the slowest: a thread that calls the library back to back can never
// keep another waiting at a lock for long, however the scheduler treats them, and a scenario does
// the same amount of work on any machine. No assertion depends on time or on the machine's load.
// A watchdog ends the program when a scenario hangs.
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

// One thread of a scenario: body(round) runs `perStep` times in each step, with the rounds
// numbered 0, 1, 2 ... across the steps.
struct Part {
  std::function<void(int round)> body;
  int perStep = 1;
};

// Runs the parts side by side, each on a thread of its own, for `steps` steps each. A thread
// starts a step only while it is at most kLead steps ahead of the slowest thread, which itself
// never waits: every thread finishes after the same work, whatever the scheduler does.
constexpr int kLead = 2;
void RunSideBySide(const std::vector<Part>& parts, int steps);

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
  testsupport::TempFolder folder{"ckhammer"};
  Watchdog watchdog;
};

}  // namespace hammer
