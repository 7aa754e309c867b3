// The equipment's frame listener replaced while the I/O thread delivers frames, and the helper's
// synchronous reads made from another thread while tasks rewrite what they read and the thread
// closes the device. Work is handed out in bounded steps, so no side waits for the other to be
// scheduled fairly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "equipment_support.h"
#include "kmcp/frame.h"
#include "scripted_device.h"

namespace {

using namespace equipmenttest;
using tlcore::comm::DrivaraHelper;
using tlcore::comm::kDrivaraFamily;
using tlcore::comm::kLegacyFamily;

// Counts its calls; a call after it was retired is a call that outlived its replacement.
class Listener : public Equipment::IAsyncDelegate {
 public:
  void OnFrame(const std::uint8_t* data, int length) override {
    if (retired.load()) late.fetch_add(1);
    if (length == 37 && data[1] == 9) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++frames_;
      counted_.notify_all();
    }
  }
  // Waits until a motion frame has come; false after a generous time-out.
  bool WaitForFrame() {
    std::unique_lock<std::mutex> lock(mutex_);
    return counted_.wait_for(lock, std::chrono::seconds(30), [this] { return frames_ > 0; });
  }
  int Frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  std::atomic<bool> retired{false};
  static std::atomic<int> late;

 private:
  std::mutex mutex_;  // guards frames_; the I/O thread counts, the test reads
  std::condition_variable counted_;
  int frames_ = 0;
};
std::atomic<int> Listener::late{0};

TEST(EquipmentHammer, AReplacedFrameListenerIsNeverCalledAgain) {
  constexpr int kRounds = 200, kFramesPerRound = 8;
  auto device = std::make_shared<FakeDevice>();
  auto equipment = fakeEquipment(kLegacyFamily, device);
  ASSERT_TRUE(equipment);
  Listener::late = 0;
  std::uint8_t sequence = 0;
  Listener* current = nullptr;
  for (int round = 0; round < kRounds; ++round) {
    Bytes chunk;
    for (int i = 0; i < kFramesPerRound; ++i) {
      const Bytes frame = protocoltest::motion(1 + i % 3, ++sequence);
      chunk.insert(chunk.end(), frame.begin(), frame.end());
    }
    device->Feed(chunk);
    // Every third round unplugs the listener; a new one comes in the next round.
    Listener* next = round % 3 == 2 ? nullptr : new Listener;
    equipment->SetAsyncDelegate(next);
    if (current) {
      current->retired = true;
      delete current;  // what a listener does at unplug
    }
    current = next;
  }
  if (current) {
    equipment->SetAsyncDelegate(nullptr);
    current->retired = true;
    delete current;
  }
  // A last listener sees frames fed after it came: the road is still open after the swaps.
  Listener last;
  equipment->SetAsyncDelegate(&last);
  device->Feed(protocoltest::motion(1, ++sequence));
  EXPECT_TRUE(last.WaitForFrame());
  equipment->SetAsyncDelegate(nullptr);
  equipment->Release();
  EXPECT_EQ(Listener::late.load(), 0);
  EXPECT_GT(last.Frames(), 0);
}

// Answers the connect with three sensors, the spare among them, and everything else as done.
Bytes answerConnect(const Bytes& frame) {
  using namespace protocoltest;
  const std::uint8_t s = frame[kmcp::kSequenceOffset];
  const bool connect = frame[6] == 0x03 && frame[7] == 0x01;  // row 8: 01 03 01
  return connect ? join({ack(s), result(s, 1, 7, 3), data(s, 0x75, {1, 18, 19})})
                 : join({ack(s), result(s, 0, 0, 0)});
}

TEST(EquipmentHammer, SynchronousReadsWhileTasksRefillAndTheDeviceCloses) {
  constexpr int kConnects = 40, kReads = 4000;
  auto device = std::make_shared<FakeDevice>();
  device->answer = answerConnect;
  auto equipment = fakeEquipment(kDrivaraFamily, device);
  ASSERT_TRUE(equipment);
  auto* helper = static_cast<DrivaraHelper*>(equipment->GetHelper());
  for (int i = 0; i < kConnects; ++i) ASSERT_TRUE(helper->Connect());

  std::atomic<int> reads{0}, wrong{0};
  std::promise<void> halfway;
  std::thread reader([&] {
    const Bytes listed = {1, 163, 19};
    float rates[255];
    for (int i = 0; i < kReads; ++i) {
      const Bytes online = helper->GetOnlineSensorIds();
      if (!online.empty() && online != listed) wrong.fetch_add(1);
      if (!helper->GetSensorIds().empty()) wrong.fetch_add(1);
      if (!helper->GetHubSerialNumber().empty()) wrong.fetch_add(1);
      helper->GetHubCommunicationFrequency();
      equipment->GetReceivingRates(rates, 1, 20);
      if (reads.fetch_add(1) + 1 == kReads / 2) halfway.set_value();
    }
  });
  // Stop halfway through the reads: the I/O thread then closes the device and drops its
  // protocol while the reader goes on.
  // Without running the event loop: Qt hands queued results over under locks the sanitizer does
  // not see, so they are taken only once the I/O thread has been joined.
  EXPECT_EQ(halfway.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
  equipment->RequestStop();
  reader.join();
  equipment->Release();
  ResultLog log;
  equipment->SetDelegate(&log);
  deliverQueued();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(log.results.size(), static_cast<std::size_t>(kConnects));
  EXPECT_EQ(reads.load(), kReads);
}

}  // namespace
