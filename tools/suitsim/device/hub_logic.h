// The simulated device as a byte-stream handler: the host's bytes go in, the device's bytes come
// out, on a clock the caller reads. It answers commands as its family does (with the faults it
// is asked for) and streams the recording's motion, all sensors of one instant under one
// sequence number, on an absolute schedule of one instant per device frame of the recording (48
// a second at 96 Hz). It knows no transport and no thread: Device runs it on a pseudo-terminal,
// stdin/stdout or a socket.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "packet_encoder/link_frames.h"
#include "suitsim/device/device_family.h"
#include "suitsim/device/device_options.h"
#include "suitsim/device/host_command.h"
#include "suitsim/suitsim.h"

namespace suitsim {

// The id under which a device of the family streams a sensor of its recording. A legacy suit
// and a Drivara hub number their sensors by the bone each is sewn onto, as the application's
// join map of those families expects: bones 0 to 15 carry ids 1 to 16, Spine2 17. A Tamber hub,
// and a bone without such a number, keep the recording's own id. (A legacy suit's further actors
// add 17 for each block.)
int streamedSensorId(DeviceKind kind, const SensorBinding& sensor);

struct DeviceStatus {
  std::vector<HostCommand> commands;   // every frame the host sent, in order
  std::uint64_t instantsSent = 0;      // instants whose every byte reached the host
  std::uint64_t motionFramesSent = 0;  // their motion frames
  std::uint64_t compassFramesSent = 0;
  std::uint64_t repliesSent = 0;  // acknowledgements, results, data replies
  std::size_t bytesWaiting = 0;   // made but not yet taken by the transport
  bool streaming = false;
  bool compass = false;
  std::uint8_t nextSequence = 0;  // of the next instant
  // A Tamber hub's firmware update: each image it took, decrypted, in order of arrival, and the
  // block counters of the frames that carried them.
  std::vector<std::vector<std::uint8_t>> firmwareImages;
  std::vector<std::uint16_t> blockCounters;
  // A Drivara hub: the twelve values (matrix row after row, then the centre) each sensor took
  // with its last compass-values command, by the sensor id the command named.
  std::map<std::uint8_t, std::array<float, 12>> compassValues;
};

class HubLogic {
 public:
  // Instants are not made while this many bytes wait for the host: the schedule waits instead.
  static constexpr std::size_t kOutputLimit = 8192;

  HubLogic(DeviceOptions options, std::shared_ptr<const Recording> recording);

  // Bytes from the host, at device time `now` (seconds).
  void receive(const std::uint8_t* data, std::size_t length, double now);
  // Makes the instants due by `now`.
  void advance(double now);
  // When the next instant falls due; infinity when nothing streams.
  double nextDue() const;

  // Bytes waiting for the host, and how many of them the transport took.
  const std::uint8_t* pendingData() const { return out_.data() + outHead_; }
  std::size_t pendingSize() const { return out_.size() - outHead_; }
  void consumeOutput(std::size_t n);
  // The host went away: what waits for it is dropped and the schedule stops until it is back,
  // when the next instant falls due at once.
  void hostLeft();
  void hostArrived(double now);

  // A frame the device sends of its own accord (a restarting hub's production message).
  void announce(const std::vector<std::uint8_t>& frame);
  void setSilent(bool silent) { options_.silent = silent; }
  void addFault(const FaultRule& rule) { faults_.push_back(rule); }

  DeviceStatus status() const;
  // Sensor ids in the order of each instant.
  const std::vector<std::uint8_t>& sensorIds() const { return sensorIds_; }
  // Device frames of the recording per second.
  double instantRate() const { return instantRate_; }

 private:
  struct Sensor {
    std::uint8_t id;
    int recordingSensor;  // -1: the spare, lying still
  };
  struct InstantMark {
    std::uint64_t end;  // output offset after its last byte
    int motionFrames;
    int compassFrames;
  };

  void handle(const HostCommand& command);
  bool takeFault(const HostCommand& command, FaultRule::Kind kind, std::uint8_t subType = 0);
  void apply(const Answer& answer, double now);
  void startSchedule(double now);
  bool scheduleRunning() const { return streaming_ || compass_; }
  void emitInstant();
  std::vector<std::uint8_t> compassFrame(const Sensor& s, int clipFrame) const;
  bool sensorMissing(const Sensor& s);
  void append(const std::vector<std::uint8_t>& bytes);
  void appendNoise();
  void reply(const std::vector<std::uint8_t>& frame);

  DeviceOptions options_;
  std::shared_ptr<const Recording> recording_;
  std::unique_ptr<DeviceFamily> family_;
  std::vector<Sensor> sensors_;
  std::vector<std::uint8_t> sensorIds_;
  std::vector<FaultRule> faults_;
  tk::HostFrameReader reader_;
  std::mt19937_64 random_;
  double instantRate_;

  bool streaming_ = false;
  bool compass_ = false;
  bool startedAtStart_ = false;
  bool hostPresent_ = true;
  double scheduleStart_ = 0;
  std::uint64_t instant_ = 0;  // since the schedule started
  int clipFrame_ = 0;
  std::uint64_t compassSample_ = 0;  // samples of the compass sweep each sensor has sent
  std::uint8_t sequence_;
  std::uint8_t channel_;

  std::vector<std::uint8_t> out_;
  std::size_t outHead_ = 0;
  std::uint64_t produced_ = 0, consumed_ = 0;
  std::deque<InstantMark> marks_;
  DeviceStatus counters_;
};

}  // namespace suitsim
