// The protocol of a Tamber hub (0xC0) and its sensors: which command goes where with which
// payload, which replies it waits for, how long and how often, and how the replies are read.
// It keeps no state of its own beyond the base's transmitting flag: whatever the hub reports is
// handed back to the caller.
//
//   TamberProtocol protocol(&device);
//   std::vector<kmcp::tamber::SensorFirmwareEntry> versions;
//   if (protocol.QuerySensorList(versions) == kSendDone) ...
//
// A reply query answered by a production message returns kSendProduction with that message
// taken out of the queue, so it never reaches the production delegate later.
//
// Threads: one thread (the helper's I/O thread) uses a TamberProtocol.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tlcore/comm/protocol/protocol.h"

namespace tlcore {
namespace comm {
namespace internal {

class TamberProtocol : public Protocol {
 public:
  static constexpr std::uint8_t kHub = 0xC0;
  static constexpr std::uint8_t kAllSensors = 0;
  using UpdateKey = std::array<std::uint8_t, 16>;

  // What ConnectStream collects from the hub.
  struct StreamStart {
    kmcp::tamber::HubIdentity identity{};
    kmcp::tamber::KMCP_FIRMWARE_VERSION firmware{};
    std::uint32_t frequency = 0;
    std::vector<kmcp::tamber::SensorSerialEntry> serials;
    std::vector<kmcp::tamber::SensorFirmwareEntry> versions;
  };

  // The send options of the hub's commands.
  static const SendOptions kDefaultOptions;
  static const SendOptions kFirmwareOptions;

  explicit TamberProtocol(IODevice* device, MillisecondClock clock = {});

  // Mode 1 to 6 to one sensor, then the same mode to every sensor whatever came of it: the
  // first exchange's status.
  int SetSensorMode(std::uint8_t sensorId, std::uint8_t mode);
  // The texts travel joined by a colon; the caller keeps ':' out of the SSID and NULs out of
  // both.
  int SetWifiRouter(const std::string& ssid, const std::string& password);
  int ConfigCompass(const float* values, std::uint32_t count, std::uint8_t sensorId);
  int SetHostAddress(const std::string& address, std::uint16_t port);
  int Command0x20000013(std::uint8_t sensorId);
  int Command0x20000010(std::uint8_t sensorId);
  // The key record of the update (the codec must hold the program's key bytes).
  int QueryUpdateKey(UpdateKey* key);
  int QueryHubFirmwareVersion(kmcp::tamber::KMCP_FIRMWARE_VERSION* version);
  int QueryWifiRouterInfo(std::string* ssid, std::string* password);
  // The port is the port text's leading decimal digits (0 when there are none), cut to 16 bits.
  int QueryHostAddress(std::string* address, std::uint16_t* port);
  int QueryHubPid(std::uint8_t destination, kmcp::tamber::HubIdentity* identity);
  // The reply lists; kSendDataReplied when the hub answers (1, 7, 0), the list then empty.
  int QuerySensorList(std::vector<kmcp::tamber::SensorFirmwareEntry>& versions);
  // With `startStream` the hub starts streaming and reports its data frequency too.
  int QuerySensorSerials(bool startStream, std::vector<kmcp::tamber::SensorSerialEntry>& serials,
                         std::uint32_t* frequency = nullptr);
  int QuerySensorsCorrect(std::map<std::uint8_t, std::uint32_t>& values);
  // The sensors whose correction value has bit 6 set, in the hub's order.
  int QuerySensorsCorrectIds(std::vector<std::uint8_t>& ids);
  // kSendProduction, the list empty, when the hub answers with a production message or lists
  // no router.
  int QueryNearbyWifiRouters(std::vector<kmcp::tamber::RouterEntry>& routers);
  // Command 64 and its four replies, the whole command again when any is late.
  int ConnectStream(std::uint32_t connectValue, StreamStart* start);
  int Command55(std::uint32_t value);
  int ResumeTransmission();
  int Command66();
  int Command67();
  // Clears the transmitting flag first, so it is clear even when the stop fails.
  int StopTransmission();
  int Command48();
  int StartCompassData(std::uint32_t value);
  int StartFirmwareTransfer(std::uint32_t size);
  int SendFirmwareBlock(const std::uint8_t* bytes, std::uint32_t length);
  int CommitFirmwareImage(std::uint8_t destination, bool bootloader);

  // The transport's kind (IODevice::Type); 0 without one.
  int DeviceType() const { return Device() ? Device()->GetType() : 0; }

 private:
  // A reply list: command `code` (with `payload`), its list message `listId` awaited for
  // `listTimeout` ms and handed to `take` while queued.
  int RequestList(std::uint32_t code, const std::uint32_t* payload, std::uint32_t listId,
                  int listTimeout, const std::function<void()>& take);
  // The queued record of `id`, whole; empty when it does not decode.
  std::vector<std::uint8_t> TakeRecord(std::uint32_t id);
  // Waits for message `id` under the sent sequence number. A production message in its place
  // is popped and ends the attempt with kSendProduction.
  bool AwaitReply(const std::uint8_t* sent, std::uint32_t id, int timeout, Attempt* ended);
  // Command 51: every sensor's correction value, in the hub's order.
  int QueryCorrections(std::vector<kmcp::tamber::SensorValueEntry>& entries);
  // SendAndWaitMessage whose production answer is popped.
  int QueryMessage(std::uint32_t code, std::uint32_t id, std::uint8_t destination);
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
