// What the equipment tests share: an equipment whose helper the test makes, a listener that logs
// every result with the thread it came on, a frame listener, a transport the test feeds, a wait
// that runs the event loop until a condition holds, and the delivery of what ended threads queued.
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tlcore/comm/equipment/drivara_helper.h"
#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/equipment_impl.h"
#include "tlcore/comm/equipment/legacy_helper.h"
#include "tlcore/comm/equipment/require_result.h"
#include "tlcore/comm/io/io_device.h"

namespace equipmenttest {

using tlcore::comm::BaseHelper;
using tlcore::comm::Equipment;
using tlcore::comm::RequireResult;
using tlcore::comm::internal::EquipmentImpl;
using tlcore::comm::internal::IODevice;
using Bytes = std::vector<std::uint8_t>;

// Runs the event loop until `done` holds; false after a generous time-out.
template <typename Condition>
bool waitFor(Condition done) {
  return QTest::qWaitFor(done, 30000);
}

// Delivers every call queued for this thread so far. Only once the threads that queue them have
// ended: then nothing can still be on its way.
inline void deliverQueued() { QCoreApplication::sendPostedEvents(); }

// An equipment whose helper `make` creates and initialises over the companion.
class TestEquipment : public Equipment {
 public:
  using Maker = std::function<BaseHelper*(EquipmentImpl*)>;
  TestEquipment(int family, Maker make) : make_(std::move(make)) { this->family = family; }
  int GetConnectionType() override { return 2; }
  bool Initialize() override {
    if (!Equipment::Initialize()) return false;
    if (make_) helper = make_(impl);
    return !make_ || helper != nullptr;
  }
  // Stops the helper, waits for its thread and deletes it; the companion stays.
  void Release() { ReleaseHelper(); }

 private:
  Maker make_;
};

struct Logged {
  int type;
  std::uint32_t require;
  std::uint32_t result;
  std::uint8_t sensorId;
  std::string pid;
  std::vector<std::uint8_t> sensors;
  bool onMainThread;
};

// Logs every result, on the thread that delivers it.
class ResultLog : public Equipment::IDelegate {
 public:
  void OnRequireResult(const RequireResult* r, Equipment*) override {
    Logged entry{r->Type(),
                 r->require,
                 r->result,
                 r->sensorId,
                 {},
                 {},
                 QThread::currentThread() == QCoreApplication::instance()->thread()};
    if (auto* pid = dynamic_cast<const tlcore::comm::HubPidResult*>(r)) entry.pid = pid->GetPid();
    if (auto* list = dynamic_cast<const tlcore::comm::SensorsAllCorrectResult2*>(r))
      entry.sensors.assign(list->sensors.begin(), list->sensors.end());
    results.push_back(entry);
  }
  // The first result answering `require`, or null.
  const Logged* Find(std::uint32_t require) const {
    for (const Logged& r : results)
      if (r.require == require) return &r;
    return nullptr;
  }
  bool WaitFor(std::uint32_t require) {
    return equipmenttest::waitFor([&] { return Find(require) != nullptr; });
  }
  std::vector<Logged> results;
};

// Keeps every string of frames; called on the I/O thread.
class FrameLog : public Equipment::IAsyncDelegate {
 public:
  void OnFrame(const std::uint8_t* data, int length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    strings_.emplace_back(data, data + length);
  }
  std::vector<Bytes> Strings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return strings_;
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return strings_.size();
  }

 private:
  mutable std::mutex mutex_;  // guards strings_
  std::vector<Bytes> strings_;
};

// A transport the test feeds. Writes go to `answer`, whose bytes become readable; a wait with
// nothing to read blocks for its time unless the device is dead, when it fails at once with a
// device error. Thread-safe: the I/O thread uses it while the test feeds it.
class FakeDevice : public IODevice {
 public:
  std::function<Bytes(const Bytes& frame)> answer;

  void Feed(const Bytes& bytes) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      inbox_.insert(inbox_.end(), bytes.begin(), bytes.end());
    }
    changed_.notify_all();
  }
  void Kill() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      dead_ = true;
    }
    changed_.notify_all();
  }
  std::vector<std::chrono::steady_clock::time_point> Waits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waits_;
  }
  std::size_t Written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
  }

  std::int64_t BytesAvailable() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::int64_t>(inbox_.size());
  }
  bool HasNoTimeoutError() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return dead_;
  }
  bool Write(const char* data, std::int64_t length) override {
    Bytes frame(data, data + length);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++written_;
    }
    if (answer) Feed(answer(frame));
    return true;
  }
  bool WaitForReadyRead(int milliseconds) override {
    std::unique_lock<std::mutex> lock(mutex_);
    waits_.push_back(std::chrono::steady_clock::now());
    if (dead_) return false;
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] {
      return dead_ || !inbox_.empty();
    }) && !dead_;
  }
  std::int64_t Read(char* buffer, std::int64_t maximum) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::int64_t n = 0;
    for (; n < maximum && !inbox_.empty(); ++n) {
      buffer[n] = static_cast<char>(inbox_.front());
      inbox_.pop_front();
    }
    return n;
  }
  std::string GetName() override { return "fake"; }
  int GetType() override { return kSerialPort; }

 private:
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::deque<std::uint8_t> inbox_;
  std::vector<std::chrono::steady_clock::time_point> waits_;
  std::size_t written_ = 0;
  bool dead_ = false;
};

// A family helper over a FakeDevice the test keeps (null: the device does not open). Opening
// waits for `gate` when one is given, so a test can post before the open fails.
template <class Helper>
class FakeHelper : public Helper {
 public:
  explicit FakeHelper(std::shared_ptr<FakeDevice> device, std::shared_future<void> gate = {})
      : device_(std::move(device)), gate_(std::move(gate)) {}
  ~FakeHelper() override { this->StopAndJoin(); }
  IODevice* CreateIODevice() override {
    if (gate_.valid()) gate_.wait();
    return device_.get();
  }
  void DestroyIODevice(IODevice*) override {}
  void Release() override {
    this->Join();
    delete this;
  }

 private:
  std::shared_ptr<FakeDevice> device_;
  std::shared_future<void> gate_;
};

using FakeLegacyHelper = FakeHelper<tlcore::comm::internal::LegacyHelperImpl>;
using FakeDrivaraHelper = FakeHelper<tlcore::comm::internal::DrivaraHelperImpl>;

// An equipment of `family` over a fake helper of that family.
inline std::unique_ptr<TestEquipment> fakeEquipment(int family, std::shared_ptr<FakeDevice> device,
                                                    std::shared_future<void> gate = {}) {
  auto equipment = std::make_unique<TestEquipment>(
      family, [device, gate, family](EquipmentImpl* impl) -> BaseHelper* {
        if (family == tlcore::comm::kLegacyFamily) {
          auto* helper = new FakeLegacyHelper(device, gate);
          helper->Initialize(impl);
          return helper;
        }
        auto* helper = new FakeDrivaraHelper(device, gate);
        helper->Initialize(impl);
        return helper;
      });
  return equipment->Initialize() ? std::move(equipment) : nullptr;
}

}  // namespace equipmenttest
