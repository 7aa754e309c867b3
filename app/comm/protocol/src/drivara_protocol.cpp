/*
 * Runs the command exchanges with a hub and its sensors on top of LegacyProtocol and the base's
 * send and wait helpers. A method sends one command, waits for its answer and, when a data message
 * follows, decodes it from the codec's queue. The result goes to the caller's argument or into
 * members guarded by mutex_, which the getters at the end copy out. The lock is held just for
 * those copies, not while an exchange runs. Where sensor ids are translated, ToDevice is applied
 * on the way out and FromDevice on the way in.
 */
#include "tlcore/comm/protocol/drivara_protocol.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kmcp/commands.h"
#include "kmcp/frame.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

constexpr std::uint32_t kMsgOnlineSensors = 0x04750000;
constexpr std::uint32_t kMsgChannel = 0x04120000;
constexpr std::uint32_t kMsgHubFirmware = 0x0401B000;
constexpr std::uint32_t kMsgSensorFirmware = 0x0471B000;
// No method waits for this message; HandleMessage picks it up when it arrives by itself.
constexpr std::uint32_t kMsgHubCompass = 0x04080000;
constexpr std::uint32_t kMsgFrequencyConfigured = 0x04730000;
constexpr std::uint32_t kMsgModeSet = 0x047A0000;
constexpr std::uint32_t kMsgSensorsChecked = 0x04790000;
constexpr std::uint32_t kMsgPushbutton = 0x047C0000;

constexpr std::uint32_t kCmdCommand43 = 43;
constexpr std::uint32_t kCmdCommand48 = 48;
constexpr std::uint32_t kCmdPrepareCalibration = 0x2000002E;
constexpr std::uint32_t kCmdPushbutton = 80;
constexpr std::uint32_t kCmdFrequencyConfig = 81;

constexpr int kAckTimeout = 500;
constexpr int kResultTimeout = 20000;
// Wait for the data message once the result is in: the firmware list and the frequency
// configuration use this one, the other all-sensor commands use kDataTimeout.
constexpr int kListTimeout = 100;
constexpr int kDataTimeout = 2000;
constexpr int kCollectMs = 2000;
constexpr std::uint32_t kRetries = 3;
constexpr int kLastSensorId = 254;

// The per-sensor commands wait longer for their result than the default.
const SendOptions kSensorOptions{3, 500, 5000, 800};
const SendOptions kPidOptions{3, 500, 500, 500};

}  // namespace

DrivaraProtocol::DrivaraProtocol(IODevice* device, MillisecondClock clock)
    : LegacyProtocol(kmcp::kDrivara, device, "Drivara", std::move(clock)) {}

int DrivaraProtocol::Connect() { return ConnectWith(kmcp::kCmdConnect); }

// Forgets both id lists before the exchange, so a failed connect leaves no ids of an earlier
// session. sensorCount_ keeps its value until a two-step answer replaces it.
int DrivaraProtocol::LtsConnect() {
  {
    // The block must release the lock before ConnectWith, which takes mutex_ again; std::mutex is
    // not recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    onlineSensorIds_.clear();
    collectedSensorIds_.clear();
  }
  return ConnectWith(kmcp::kCmdLtsConnect);
}

// Connects with the given command and stores what the hub answers: a list fills onlineSensorIds_,
// a two-step answer fills sensorCount_, and a plain done changes neither.
int DrivaraProtocol::ConnectWith(std::uint32_t code) {
  // A sentinel, so that a reported count of 0 can be told from a detail that was not written.
  constexpr std::uint32_t kNoDetail = 0xFFFFFFFF;
  std::uint32_t detail = kNoDetail;
  const int result = QuerySensors(
      code, kMsgOnlineSensors,
      [this] {
        // The ids are read straight from the frame: its length byte less the frame's nine.
        std::uint64_t length = 0;
        const std::uint8_t* frame = PeekFrame(&length);
        std::vector<std::uint8_t> ids;
        if (frame && length > 9) {
          const std::uint64_t listed =
              frame[kmcp::kLengthOffset] > 9 ? frame[kmcp::kLengthOffset] - 9u : 0;
          // The smaller count bounds the loop, so a length byte larger than the frame cannot lead
          // past its end. With both lengths at 12, n is 3 and the ids are frame[7] to frame[9].
          const std::uint64_t n = std::min<std::uint64_t>(listed, length - 9);
          for (std::uint64_t i = 0; i < n; ++i) ids.push_back(FromDevice(frame[7 + i]));
        }
        // Popped after the ids are copied, since PeekFrame looked at the message still in the
        // queue. A frame too short for ids ends up as an empty list.
        PopMessage();
        std::lock_guard<std::mutex> lock(mutex_);
        onlineSensorIds_ = std::move(ids);
      },
      &detail);
  // QuerySensors reports a two-step answer as kSendTimedOut, so that case stores the count below
  // without setting kConnected.
  if (result == kSendDone || result == kSendDataReplied) state_ |= kConnected;
  if (detail != kNoDetail) {  // a two-step answer: the hub's sensor count
    std::lock_guard<std::mutex> lock(mutex_);
    sensorCount_ = detail;
  }
  return result;
}

// Finds the sensors by listening instead of asking: whichever ids the codec counted motion frames
// for during kCollectMs are taken as present. The statistics are reset first, or sensors heard
// earlier would be listed too.
std::uint32_t DrivaraProtocol::CollectSensors(const MotionCallback& callback) {
  MsgCodecResetStatistics(&Codec());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    onlineSensorIds_.clear();
    collectedSensorIds_.clear();
    sensorCount_ = 0;
  }
  state_ |= kSensorsCollected;
  Listen(kCollectMs, [&](std::uint32_t id) {
    // Motion frames are counted and shown to the callback while still queued. Other messages are
    // popped without being dispatched, so they do not reach a delegate.
    if (id == kmcp::kMsgMotion) {
      MsgCodecCountFrame(&Codec());
      std::uint64_t length = 0;
      const std::uint8_t* frame = PeekFrame(&length);
      if (callback && frame) callback(frame, static_cast<std::uint32_t>(length));
    }
    PopMessage();
  });
  std::vector<std::uint8_t> ids;
  for (int id = 1; id <= kLastSensorId; ++id)
    if (MsgCodecReceivedCount(&Codec(), static_cast<std::uint8_t>(id)) > 0)
      ids.push_back(static_cast<std::uint8_t>(id));
  // The codec counts under the device's own number, so the spare sensor is renamed in place. The
  // list therefore need not stay in ascending order.
  const auto spare = std::find(ids.begin(), ids.end(), kDeviceSpareSensor);
  if (spare != ids.end()) *spare = kSpareSensor;
  SetFrequency(kExpectedFrequency);
  // The list and its count are replaced under one lock, and the returned count is read under it
  // too.
  std::lock_guard<std::mutex> lock(mutex_);
  collectedSensorIds_ = std::move(ids);
  sensorCount_ = static_cast<std::uint32_t>(collectedSensorIds_.size());
  return sensorCount_;
}

int DrivaraProtocol::StopStream() {
  return SendAndWaitReply(kmcp::kCmdStopStream, nullptr, 0, 0, SendOptions());
}

int DrivaraProtocol::Command48() {
  return SendAndWaitReply(kCmdCommand48, nullptr, 0, 0, SendOptions());
}

// Unlike StopStream, this clears the transmitting flag, and does so before sending, so the flag is
// clear whatever the hub replies.
int DrivaraProtocol::Command47() {
  SetTransmitting(false);
  return SendAndWaitReply(kmcp::kCmdStopTamber, nullptr, 0, 0, SendOptions());
}

int DrivaraProtocol::PrepareCalibration() {
  return SendAndWaitReply(kCmdPrepareCalibration, nullptr, 0, 0, SendOptions());
}

// The returned status covers the exchange alone. Whether a channel was decoded shows in
// kChannelKnown, which is set after hubChannel_ has been stored.
int DrivaraProtocol::QueryHubCommunicationFrequency() {
  const int result =
      SendAndWaitMessage(kmcp::kCmdHubChannelQuery, kMsgChannel, kmcp::kHubAddress, SendOptions());
  if (result != kSendDone) return result;
  kmcp::RadioChannel channel{};
  const bool decoded = MsgCodecDecode(&Codec(), kMsgChannel, &channel, sizeof channel, 1) != 0;
  if (decoded) {
    std::lock_guard<std::mutex> lock(mutex_);
    hubChannel_ = channel.megahertz;
  }
  if (decoded) state_ |= kChannelKnown;
  return result;
}

int DrivaraProtocol::QueryHubFirmwareVersion() {
  const int result = SendAndWaitMessage(kmcp::kCmdHubFirmwareQuery, kMsgHubFirmware,
                                        kmcp::kHubAddress, SendOptions());
  if (result != kSendDone) return result;
  // Decoded as plain bytes and cut up with memcpy, because the four-byte value starts at offset 17
  // (1 + 16), which is not aligned for a direct read.
  std::uint8_t record[sizeof(kmcp::drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION)] = {};
  if (MsgCodecDecode(&Codec(), kMsgHubFirmware, record, sizeof record, 1) == 0) return result;
  {
    // Record bytes 1-16 are the version, 17-20 the value after it.
    std::lock_guard<std::mutex> lock(mutex_);
    std::memcpy(hubFirmwareVersion_.data(), record + 1, hubFirmwareVersion_.size());
    std::memcpy(&hubFirmwareExtra_, record + 17, sizeof hubFirmwareExtra_);
  }
  state_ |= kFirmwareKnown;
  return result;
}

// The identity is left untouched unless the exchange ends with kSendDone.
int DrivaraProtocol::QueryHubPid(std::uint8_t sensorId, kmcp::drivara::HubIdentity* identity) {
  const int result =
      SendAndWaitMessage(kmcp::kCmdIdentityQuery, kMsgIdentity, ToDevice(sensorId), kPidOptions);
  if (result == kSendDone) MsgCodecDecode(&Codec(), kMsgIdentity, identity, sizeof *identity, 1);
  return result;
}

// Replaces the list with the entries exactly as received, without passing them through FromDevice.
// It is left alone when the exchange ends before an empty or real list is reported.
int DrivaraProtocol::QuerySensorsFirmware(
    std::vector<kmcp::drivara::KMCP_SENSOR_FIRMWARE_VERSION>& versions) {
  using Entry = kmcp::drivara::KMCP_SENSOR_FIRMWARE_VERSION;
  return SendWithRetries(
      kmcp::kCmdSensorFirmwareQuery, nullptr, 0, 0, kRetries, [&](const std::uint8_t* sent) {
        Attempt ended{};
        kmcp::ShortMessage result{};
        if (!AwaitAnswer(sent, kAckTimeout, kResultTimeout, &result, &ended)) return ended;
        // Announced data with a zero here means an empty list: no list message is awaited, and the
        // caller gets kSendDataReplied with no entries.
        if (AnnouncesData(result) && result.body[5] == 0) {
          versions.clear();
          return Attempt::End(kSendDataReplied);
        }
        // A plain done is accepted as well and still leads to the wait for the list, unlike in
        // SendCommandAndWaitData, where done ends the exchange.
        if (!AnnouncesData(result) && !IsDone(result)) return Attempt::Retry(kSendFailed);
        std::uint32_t id = kMsgSensorFirmware;
        if (!AwaitMessage(sent, &id, kListTimeout, &ended)) return ended;
        // The id is written back by AwaitMessage, so it can name a production message instead of
        // the list. That message is not popped here.
        if (id == kmcp::kMsgProduction) return Attempt::End(kSendProduction);
        // A count, then one 21-byte entry per sensor.
        std::vector<std::uint8_t> record(Decode(id, nullptr, 0));
        versions.clear();
        if (record.size() >= sizeof(kmcp::ShortListHeader) &&
            Decode(id, record.data(), static_cast<std::uint32_t>(record.size()))) {
          // The number of entries comes from the record's size, not from its header. With 50 bytes
          // after the header, 50 / 21 gives 2 entries and the last 8 bytes are ignored.
          const std::size_t n = (record.size() - sizeof(kmcp::ShortListHeader)) / sizeof(Entry);
          versions.resize(n);
          std::memcpy(versions.data(), record.data() + sizeof(kmcp::ShortListHeader),
                      n * sizeof(Entry));
        }
        PopMessage();
        return Attempt::End(kSendDataReplied);
      });
}

int DrivaraProtocol::SetSensorMode(std::uint8_t sensorId, std::uint8_t mode) {
  // Code 38 carries neither flag: the hub gets the row's fixed bytes whatever mode and sensor.
  return SendAndWaitReply(kmcp::kCmdSensorMode, &mode, 1, ToDevice(sensorId), kSensorOptions);
}

int DrivaraProtocol::SensorCommand43(std::uint8_t sensorId) {
  return SendAndWaitReply(kCmdCommand43, nullptr, 0, ToDevice(sensorId), kSensorOptions);
}

// Sends a command to all sensors and waits for the data message if the result announces one; a
// result that is neither done nor an announcement is retried. On kSendDataReplied the message is
// still queued, and the caller has to take it with AppendListedIds.
int DrivaraProtocol::SendCommandAndWaitData(std::uint32_t code, const void* payload,
                                            std::uint32_t length, std::uint32_t dataId,
                                            int dataTimeout) {
  return SendWithRetries(code, payload, length, 0, kRetries, [&](const std::uint8_t* sent) {
    Attempt ended{};
    kmcp::ShortMessage result{};
    if (!AwaitAnswer(sent, kAckTimeout, kResultTimeout, &result, &ended)) return ended;
    if (IsDone(result)) return Attempt::End(kSendDone);
    if (!AnnouncesData(result)) return Attempt::Retry(kSendFailed);
    std::uint32_t id = dataId;
    if (!AwaitMessage(sent, &id, dataTimeout, &ended)) return ended;
    // A production message is no list: it stays queued for its delegate.
    return Attempt::End(id == dataId ? kSendDataReplied : kSendProduction);
  });
}

// Expects the data message at the head of the queue. It appends, so ids already in the vector
// stay, and it pops the message even when the record does not decode.
void DrivaraProtocol::AppendListedIds(std::uint32_t dataId, std::vector<std::uint8_t>& ids) {
  // A count, then one id byte per sensor.
  std::vector<std::uint8_t> record(Decode(dataId, nullptr, 0));
  if (record.size() >= sizeof(kmcp::ListHeader) &&
      Decode(dataId, record.data(), static_cast<std::uint32_t>(record.size()))) {
    for (auto it = record.begin() + sizeof(kmcp::ListHeader); it != record.end(); ++it)
      ids.push_back(FromDevice(*it));
  }
  PopMessage();
}

// The ids grow only on kSendDataReplied; a plain kSendDone means that the hub sent no list.
int DrivaraProtocol::SetAllSensorsMode(std::vector<std::uint8_t>& ids, std::uint8_t mode) {
  const int result =
      SendCommandAndWaitData(kmcp::kCmdAllSensorsMode, &mode, 1, kMsgModeSet, kDataTimeout);
  if (result == kSendDataReplied) AppendListedIds(kMsgModeSet, ids);
  return result;
}

// Selectors 1, 2 and 3 send codes 62, 71 and 72, which share one list message. Another selector
// returns kSendIoFailure before anything is sent.
int DrivaraProtocol::AllSensorsCommand(std::vector<std::uint8_t>& ids, int selector) {
  static constexpr std::uint32_t kCodes[] = {62, 71, 72};
  if (selector < 1 || selector > 3) return kSendIoFailure;
  const int result =
      SendCommandAndWaitData(kCodes[selector - 1], nullptr, 0, kMsgSensorsChecked, kDataTimeout);
  if (result == kSendDataReplied) AppendListedIds(kMsgSensorsChecked, ids);
  return result;
}

int DrivaraProtocol::ConfigAllSensorsPushbutton(std::vector<std::uint8_t>& ids, std::uint8_t mode) {
  const int result = SendCommandAndWaitData(kCmdPushbutton, &mode, 1, kMsgPushbutton, kDataTimeout);
  if (result == kSendDataReplied) AppendListedIds(kMsgPushbutton, ids);
  return result;
}

int DrivaraProtocol::ConfigAllSensorsCommunicationFrequency(std::uint32_t channel,
                                                            std::vector<std::uint8_t>& ids) {
  const int result = SendCommandAndWaitData(kCmdFrequencyConfig, &channel, sizeof channel,
                                            kMsgFrequencyConfigured, kListTimeout);
  if (result == kSendDataReplied) AppendListedIds(kMsgFrequencyConfigured, ids);
  return result;
}

// The address goes out as given, without ToDevice.
int DrivaraProtocol::SwitchHubCommunicationFrequency(std::uint8_t address, std::uint32_t channel) {
  return SendAndWaitReply(kmcp::kCmdHubChannelSwitch, &channel, sizeof channel, address,
                          SendOptions());
}

// The caller's array must hold `count` floats; a count of 3 sends 12 bytes.
int DrivaraProtocol::ConfigCompass(std::uint8_t sensorId, const float* values,
                                   std::uint32_t count) {
  return SendAndWaitReply(kmcp::kCmdCompassValues, values,
                          static_cast<std::uint32_t>(count * sizeof(float)), ToDevice(sensorId),
                          SendOptions());
}

// The slot of sensor id n is n - 1. The swap moves the spare sensor's rate to the slot callers
// look in, and touches both slots whatever `first` and `count` are, so the array must have its
// full size.
void DrivaraProtocol::GetReceivingRates(float rates[255], std::uint8_t first, int count) {
  Protocol::GetReceivingRates(rates, first, count);
  std::swap(rates[kDeviceSpareSensor - 1], rates[kSpareSensor - 1]);
}

// Returning false leaves the message unclaimed. A compass message is claimed even when it does not
// decode or no delegate is set.
bool DrivaraProtocol::HandleMessage(std::uint32_t id) {
  if (id != kMsgHubCompass) return false;
  kmcp::drivara::CompassSample sample{};
  const bool decoded = MsgCodecDecode(&Codec(), id, &sample, sizeof sample, 1) != 0;
  if (decoded && ProductionDelegate())
    ProductionDelegate()->OnCompassData(Codec(), sample.source, sample.values[0], sample.values[1],
                                        sample.values[2]);
  return true;
}

std::uint32_t DrivaraProtocol::HubChannel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hubChannel_;
}

std::array<std::uint8_t, 16> DrivaraProtocol::HubFirmwareVersion() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hubFirmwareVersion_;
}

std::uint32_t DrivaraProtocol::HubFirmwareExtra() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hubFirmwareExtra_;
}

// The copy is made while the lock is held, so the caller's vector is unaffected by a later
// connect.
std::vector<std::uint8_t> DrivaraProtocol::OnlineSensorIds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return onlineSensorIds_;
}

std::vector<std::uint8_t> DrivaraProtocol::CollectedSensorIds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return collectedSensorIds_;
}

// Set by CollectSensors or by a two-step connect answer, so it need not match the size of
// OnlineSensorIds.
std::uint32_t DrivaraProtocol::SensorCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sensorCount_;
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
