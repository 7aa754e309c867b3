// A library with its data folders in a fresh temporary folder, for tests that record a raw file,
// open it in raw-file mode and play it back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/data_play_raw.h"
#include "support/ck_fixture.h"
#include "support/raw_recording.h"
#include "support/temp_folder.h"

namespace testsupport {

// The (done, total) pairs a progress callback received, from whichever thread it ran on.
class ProgressLog {
 public:
  static void Record(void* user, int done, int total) {
    auto* log = static_cast<ProgressLog*>(user);
    {
      std::lock_guard<std::mutex> lock(log->mutex_);
      log->done_.push_back(done);
      log->totals_.push_back(total);
      log->times_.push_back(std::chrono::steady_clock::now());
    }
    log->reported_.notify_all();
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_.size();
  }
  // Waits until more than `count` reports have arrived, or `orElse` holds (looked at with every
  // report and every few milliseconds, for a change that sends no report); false when neither
  // happens within a generous time.
  bool WaitForMore(std::size_t count, const std::function<bool()>& orElse = {}) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::unique_lock<std::mutex> lock(mutex_);
    while (done_.size() <= count) {
      if (orElse && orElse()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      reported_.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
  }
  std::vector<int> Done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
  }
  std::vector<int> Totals() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return totals_;
  }
  std::vector<std::chrono::steady_clock::time_point> Times() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    done_.clear();
    totals_.clear();
    times_.clear();
  }

 private:
  mutable std::mutex mutex_;  // guards the three lists
  mutable std::condition_variable reported_;
  std::vector<int> done_;
  std::vector<int> totals_;
  std::vector<std::chrono::steady_clock::time_point> times_;
};

class RecordingTest : public CkLibTest {
 protected:
  void SetUp() override {
    CkLibTest::SetUp();
    ASSERT_EQ(CkSetDataFolders(folder.WithSlash().c_str(), folder.WithSlash().c_str()), 0);
  }

  // Records the actors in real time, then opens the recording in raw-file mode.
  std::string RecordAndOpen(const RecordingOptions& options = {}) {
    const std::string path = recordSwayingActors(options);
    EXPECT_FALSE(path.empty()) << CkGetLastErrorMessage();
    CkSetRunningMode(1);
    EXPECT_EQ(CkOpenRawDataFile(path.c_str()), options.avatars) << CkGetLastErrorMessage();
    return path;
  }

  // Records, opens and pre-calculates; the frame count.
  int RecordAndPreCalculate(const RecordingOptions& options = {}, int useFcdFile = 1) {
    recording = RecordAndOpen(options);
    return CkPreCalculateRawFile(useFcdFile);
  }

  // Waits (at most a few seconds) until playback has paused by itself.
  static bool WaitUntilPaused() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ck::g_manager->Playback().Paused()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  TempFolder folder;
  std::string recording;
};

}  // namespace testsupport
