// A device family: how it names the host's commands and what it answers. The hub logic turns an
// answer into frames (applying the faults asked for); a new family plugs in here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "suitsim/device/device_options.h"
#include "suitsim/device/host_command.h"

namespace suitsim {

struct DeviceStatus;

// A data reply of its own sub-type and source (0: the device's own address).
struct DataReply {
  std::uint8_t subType = 0;
  std::vector<std::uint8_t> payload;
  std::uint8_t source = 0;
};

// What the device knows of itself while it answers.
struct DeviceView {
  const DeviceOptions& options;
  const std::vector<std::uint8_t>& sensorIds;  // in streaming order
  std::uint8_t channel;
};

struct Answer {
  enum class Result { Done, Data, None };
  bool acknowledge = true;
  Result result = Result::Done;
  std::uint8_t dataSubType = 0;
  std::vector<std::uint8_t> data;  // the data reply's payload, from frame byte 7
  std::uint8_t resultCount = 0;    // byte 7 of the result (1, 7, n)
  bool production = false;         // a production message is the whole answer
  bool refuse = false;             // the acknowledgement refuses the command
  bool progress = false;           // a progress message comes between acknowledgement and result
  std::vector<DataReply> more;     // further data replies after the first
  // What the command changes once its exchange is over.
  enum class Stream { Keep, Start, Stop };
  Stream stream = Stream::Keep;
  std::optional<bool> compass;
  std::optional<std::uint8_t> channel;

  // A data answer: the result (1, 7, count), then the data reply.
  void withData(std::uint8_t subType, std::vector<std::uint8_t> payload, std::size_t count) {
    result = Result::Data;
    dataSubType = subType;
    data = std::move(payload);
    resultCount = static_cast<std::uint8_t>(count);
  }
};

// The identity reply's payload: the serial number, then the five characters last to first.
std::vector<std::uint8_t> identityPayload(const DeviceOptions& options);

class DeviceFamily {
 public:
  virtual ~DeviceFamily() = default;
  // The device's own address: the source of its data replies.
  virtual std::uint8_t address() const = 0;
  virtual std::string name(const HostCommand& command) const = 0;
  virtual Answer answer(const HostCommand& command, const DeviceView& device) = 0;
  // A compass sample's data reply: its sub-type and payload for the field in sensor counts.
  virtual DataReply compassReply(const std::int16_t field[3]) const;
  // What the family adds to the device's status.
  virtual void addStatus(DeviceStatus&) const {}
  // Whether the sensor reaches the device now (a sensor on another radio channel does not).
  virtual bool onAir(std::uint8_t /*sensorId*/, const DeviceView& /*device*/) const { return true; }
};

std::unique_ptr<DeviceFamily> makeDeviceFamily(DeviceKind kind);

}  // namespace suitsim
