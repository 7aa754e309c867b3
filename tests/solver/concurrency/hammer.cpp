/*
 * Supplies the machinery the concurrency tests share. Test bodies run on parallel threads that are
 * kept roughly in step, while a watchdog aborts the process if a scenario hangs. Synthetic sensor
 * frames are pushed in split pieces, and a registered callback counts the calculated frames that
 * come back and those holding non-finite values.
 */
#include "hammer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/raw_recording.h"

namespace hammer {

void RunSideBySide(const std::vector<Part>& parts, int steps) {
  std::mutex mutex;  // guards finished
  std::condition_variable stepFinished;
  std::vector<int> finished(parts.size(), 0);  // steps finished by each thread
  const auto slowest = [&finished] { return *std::min_element(finished.begin(), finished.end()); };
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < parts.size(); ++t) {
    threads.emplace_back([&, t] {
      const Part& part = parts[t];
      for (int step = 0; step < steps; ++step) {
        {
          std::unique_lock<std::mutex> lock(mutex);
          // A thread starts a step only while it is at most kLead steps ahead of the slowest, so
          // no part finishes early and leaves the others to run alone. The slowest thread's own
          // difference is 0, so it can go on.
          stepFinished.wait(lock, [&] { return step - slowest() <= kLead; });
        }
        // Runs without the mutex so that bodies overlap. Round numbers continue across steps: with
        // perStep 2, step 3 runs rounds 6 and 7.
        for (int i = 0; i < part.perStep; ++i) part.body(step * part.perStep + i);
        {
          const std::lock_guard<std::mutex> lock(mutex);
          ++finished[t];
        }
        stepFinished.notify_all();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!condition()) {
    // Tested after the condition, so a condition that already holds succeeds without a sleep.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

Watchdog::Watchdog(std::chrono::seconds limit) {
  thread_ = std::thread([this, limit] {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers both a spurious wake and a dismissal that came before this wait began.
    if (dismissed_.wait_for(lock, limit, [this] { return done_; })) return;
    std::fprintf(stderr, "A scenario did not finish within %lld s: the library hangs.\n",
                 static_cast<long long>(limit.count()));
    std::abort();
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that the change cannot fall between the thread's check and its sleep,
    // which would lose the notification.
    done_ = true;
  }
  dismissed_.notify_all();
  thread_.join();
}

ClipPusher::ClipPusher(int avatars) : avatars_(avatars) {}

void ClipPusher::PushNextFrame() {
  const int frame = frame_.load();
  for (int a = 0; a < avatars_; ++a) {
    const testsupport::Bytes bytes =
        testsupport::swayingDeviceFrame(static_cast<std::uint8_t>(frame & 0xFF), frame, 1 + 17 * a);
    // Cut somewhere inside a packet, so that the framer joins the halves.
    const int cut = 1 + (frame * 7 + a * 13) % static_cast<int>(bytes.size() - 1);
    // The cut lies between 1 and size - 1, so both pieces hold at least one byte. Frame 2 of actor
    // 1 gives 1 + 27 = 28 if the frame is longer than 28 bytes.
    CkPushData(bytes.data(), cut);
    CkPushData(bytes.data() + cut, static_cast<int>(bytes.size()) - cut);
  }
  // Load and store are separate steps, so one clip is to be pushed from one thread at a time.
  frame_.store(frame + 1);
}

void FrameAudit::Register() {
  CkRegisterCalculatedDataBoardcastHandle(this, &FrameAudit::OnCalculatedData);
  CkEnableCalculationDataBoardcast(1);
}

void FrameAudit::OnCalculatedData(void* user, int, const void*, const float* values) {
  auto* audit = static_cast<FrameAudit*>(user);
  audit->frames.fetch_add(1);
  // The first 21 segments: position, velocity, quaternion, acceleration and rate of each.
  for (int i = 0; i < 21 * 16; ++i) {
    // Each segment has 3 + 3 + 4 + 3 + 3 = 16 values. The first bad one ends the check, so
    // nonFinite counts frames, not values.
    if (!std::isfinite(values[i])) {
      audit->nonFinite.fetch_add(1);
      return;
    }
  }
}

bool finiteCalculatedData(const CalculatedData& data) {
  for (double v : data.state) {
    if (!std::isfinite(v)) return false;
  }
  // Walks three arrays as one run, which relies on them being adjacent in CalculatedData with the
  // quaternions first.
  const float* floats = &data.globalQuaternions[0][0];
  const std::size_t count = sizeof data.globalQuaternions / sizeof(float) +
                            sizeof data.globalAccelerations / sizeof(float) +
                            sizeof data.globalAngularRates / sizeof(float);
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(floats[i])) return false;
  }
  return true;
}

void HammerTest::SetUp() {
  CkLibTest::SetUp();
  ASSERT_EQ(CkSetDataFolders(folder.WithSlash().c_str(), folder.WithSlash().c_str()), 0);
}

void HammerTest::CreateActors(int count) {
  ASSERT_EQ(CkSetSensorSuitType(0), 0);
  for (int a = 0; a < count; ++a) {
    // Expects indices from 0 upwards, so no avatar may exist yet. Sensor ids then start at 1, 18,
    // 35, matching what ClipPusher sends.
    ASSERT_EQ(CkCreateAvatar(), a);
    testsupport::bindBodySensors(a, 1 + 17 * a);
  }
}

void HammerTest::TearDown() { CkLibTest::TearDown(); }

}  // namespace hammer
