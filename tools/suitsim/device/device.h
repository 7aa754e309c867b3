// The simulated device on its own thread: the hub logic over a transport, paced by a clock.
//
//   auto rec = std::make_shared<const suitsim::Recording>(suitsim::simulate(clip, options));
//   suitsim::DeviceOptions device;            // a Drivara hub, 17 sensors
//   suitsim::Device hub(device, rec, suitsim::openPseudoTerminal());
//   open(hub.path().c_str(), ...);            // the serial port the application opens
//   hub.waitFor([](const suitsim::DeviceStatus& s) { return s.instantsSent >= 48; }, 10.0);
//
// Threads: one device thread runs the logic, reads and writes the transport. The logic and its
// status are guarded by one mutex, which the device thread holds only around logic calls (never
// across a read, write or wait); every other member is safe to call from any thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "suitsim/device/device_clock.h"
#include "suitsim/device/hub_logic.h"
#include "suitsim/device/transport.h"

namespace suitsim {

class Device {
 public:
  Device(const DeviceOptions& options, std::shared_ptr<const Recording> recording,
         std::unique_ptr<Transport> transport,
         std::shared_ptr<DeviceClock> clock = std::make_shared<SteadyDeviceClock>());
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The pseudo-terminal's slave path, or the transport's description.
  const std::string& path() const { return path_; }
  DeviceStatus status() const;
  // Waits until the status satisfies `condition` or `timeoutSeconds` of real time pass; true
  // when it holds.
  bool waitFor(const std::function<bool(const DeviceStatus&)>& condition,
               double timeoutSeconds) const;
  // Ends the device and waits until its thread is done; also done by the destructor.
  void stop();
  // Waits until the device is done: stop(), or the end of its host (stdin closed).
  void join() const;

  void setSilent(bool silent);
  // Sends `frame` as the device's own (see HubLogic::announce).
  void announce(const std::vector<std::uint8_t>& frame);
  void addFault(const FaultRule& rule);

 private:
  void run();
  void waitForWake(int milliseconds) const;

  std::unique_ptr<Transport> transport_;
  std::shared_ptr<DeviceClock> clock_;
  std::string path_;
  int wake_[2] = {-1, -1};  // a pipe that interrupts the thread's waits

  mutable std::mutex mutex_;  // guards logic_, stopping_ and done_
  mutable std::condition_variable changed_;
  HubLogic logic_;
  bool stopping_ = false;  // stop() was called
  bool done_ = false;      // the thread has left its loop
  std::thread thread_;
};

}  // namespace suitsim
