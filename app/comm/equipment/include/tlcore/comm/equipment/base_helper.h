// What every device-family command helper shares. A helper validates nothing and blocks on
// nothing: a command posts a task to the helper's I/O thread and returns true at once; the task
// talks to the device through the family's protocol and reports its outcome through the
// equipment's signals, result code 0 for success, 5 to 10 for the protocol's send results 1 to 6
// and 0xFFFFFFFF otherwise. Once the helper is stopping, commands return false and post nothing:
// no task posted then would ever run or report.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "tlcore/comm/protocol/protocol.h"

namespace tlcore {
namespace comm {

class BaseHelper {
 public:
  // 0 legacy suit, 1 Tamber hub, 2 Drivara hub.
  virtual int GetFamily() = 0;
  virtual ~BaseHelper() = default;
};

namespace internal {

class BaseHelperImplPrivate;
class EquipmentImpl;

// The reported result code of a protocol send result.
std::uint32_t MapSendResult(int sendResult);

// The half of a family helper's implementation that its caller's thread uses: the private part
// (which owns the I/O thread) and the operations every family offers alike.
//
// Threads: the caller's thread (the equipment's) alone; the private part does the rest on the
// I/O thread.
class HelperImplCore {
 public:
  // The I/O thread's stop flag; true without a private part.
  bool IsStopRequested() const;
  // Asks the I/O thread to stop (the Drivara hub passes its power gate first); returns at once.
  void Stop();
  // Waits for the I/O thread unless it has finished. Never on the I/O thread itself.
  void Join();
  // The protocol while the device is open. Only the I/O thread may use it; other threads use
  // the copying reads below.
  Protocol* GetProtocol() const;
  // The protocol's receiving rates (see Protocol::GetReceivingRates); false, the table untouched,
  // while there is no protocol.
  bool GetReceivingRates(float rates[255], std::uint8_t first, int count) const;
  // Packets the device link dropped unread while the protocol has run (see
  // Protocol::GetDroppedPackets); 0 without one.
  std::uint64_t GetDroppedPackets() const;
  // How much longer the protocol's waits may take (see WaitStretch); before Initialize.
  void SetWaitStretch(const WaitStretch& stretch) { waitStretch_ = stretch; }

 protected:
  HelperImplCore();
  ~HelperImplCore();
  HelperImplCore(const HelperImplCore&) = delete;
  HelperImplCore& operator=(const HelperImplCore&) = delete;

  // Takes the private part and starts its thread; false when there is none.
  bool Start(std::unique_ptr<BaseHelperImplPrivate> part);
  bool HasPrivatePart() const { return part_ != nullptr; }
  // Stops the I/O thread when nobody asked it to, and waits for it: what a helper's destructor
  // does before its transport goes, so that no task outlives the helper.
  void StopAndJoin();
  // Queues `task` unless there is no private part or the thread is stopping.
  template <class Task>
  bool Post(Task task, bool runAtStop = false);

  std::unique_ptr<BaseHelperImplPrivate> part_;

 private:
  WaitStretch waitStretch_;
  bool PostOperation(std::function<void()> operation, bool runAtStop);
};

template <class Task>
bool HelperImplCore::Post(Task task, bool runAtStop) {
  return PostOperation(std::function<void()>(std::move(task)), runAtStop);
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
