// The half of a family helper that lives on its I/O thread: it opens the device through the
// owning helper, owns the family's protocol while the device is open, polls the device between
// tasks and reports each task's outcome through the equipment's signals.
//
// Threads: the constructor, Start and the destructor run on the equipment's thread; OnStart,
// OnPoll, OnStop and every task on the I/O thread. `mutex_` guards the protocol pointer while it
// is set or dropped (I/O thread) and read from other threads, and the family's state that the
// synchronous reads copy; the I/O thread alone changes them, so it reads them without the lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "tlcore/comm/equipment/equipment_impl.h"
#include "tlcore/comm/io/io_device.h"
#include "tlcore/comm/io/io_thread.h"
#include "tlcore/comm/protocol/protocol.h"

namespace tlcore {
namespace comm {
namespace internal {

class BaseHelperImplPrivate : public IOThread::IDelegate {
 public:
  static constexpr int kPollMs = 5;
  // The result code of a task that could not talk to the device: the write-or-read failure.
  static constexpr int kNoDevice = kSendIoFailure;

  explicit BaseHelperImplPrivate(EquipmentImpl* equipment);
  // The thread must have been joined.
  virtual ~BaseHelperImplPrivate();
  BaseHelperImplPrivate(const BaseHelperImplPrivate&) = delete;
  BaseHelperImplPrivate& operator=(const BaseHelperImplPrivate&) = delete;

  IOThread& Thread() { return thread_; }
  const IOThread& Thread() const { return thread_; }
  void Start();
  // Before Start: how much longer the protocol's waits may take.
  void SetWaitStretch(const WaitStretch& stretch) { waitStretch_ = stretch; }
  // The equipment's thread asks the I/O thread to stop.
  virtual void RequestStop() { thread_.Stop(); }

  // Any thread: the protocol's rates under the lock; false without a protocol.
  bool GetReceivingRates(float rates[255], std::uint8_t first, int count) const;
  std::uint64_t GetDroppedPackets() const;
  // I/O thread (or under the lock).
  Protocol* GetProtocol() const { return protocol_.get(); }

  // IOThread::IDelegate, on the I/O thread.
  bool OnStart() final { return Open(); }
  void OnStop() final { Close(); }
  // Waits up to 5 ms for input and decodes it. A wait that fails for another reason than a
  // time-out (a device gone) sleeps out the 5 ms, so a dead device does not turn the loop into
  // a spin.
  void OnPoll() override;

 protected:
  // The transport from the owning helper, and back to it.
  virtual IODevice* CreateIODevice() = 0;
  virtual void DestroyIODevice(IODevice* device) = 0;
  // The family's protocol over the open device, with this object as its delegates.
  virtual std::unique_ptr<Protocol> CreateProtocol(IODevice* device) = 0;
  // Whether the protocol outlives the device's close (the legacy family keeps it).
  virtual bool KeepsProtocolAfterClose() const { return false; }

  // On the I/O thread: runs `run` with the protocol. Without one (a run-at-stop task after the
  // device failed to open) nothing is sent and (require, 8) is reported.
  void WithProtocol(std::uint32_t require, const std::function<void(Protocol&)>& run);
  void Report(std::uint32_t require, int sendResult);
  void Report(std::uint32_t require, int sendResult, std::uint8_t sensorId);

  EquipmentImpl* const equipment_;
  mutable std::mutex mutex_;  // see the comment at the top
  std::unique_ptr<Protocol> protocol_;

 private:
  bool Open();
  void Close();

  IODevice* device_ = nullptr;  // I/O thread only, between Open and Close
  WaitStretch waitStretch_;     // set before the thread starts
  IOThread thread_;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
