/*
 * Offers the hub's and sensors' commands as methods built on the send patterns of Protocol. Plain
 * settings and actions just return the outcome of the exchange. Queries find their reply at the
 * head of the codec's queue once the exchange succeeds, and then have to decode it and take it
 * off. Lists run through shared helpers that turn a record of unknown length into entries. Most
 * outcomes are send codes passed straight up, so a caller should look at output values only after
 * kSendDone.
 */
#include "tlcore/comm/protocol/tamber_protocol.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "kmcp/commands.h"
#include "kmcp/frame.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

constexpr std::uint32_t kMsgHubFirmware = 0x04010000;
constexpr std::uint32_t kMsgUpdateKey = 0x04160000;
constexpr std::uint32_t kMsgWifiRouter = 0x04180000;
constexpr std::uint32_t kMsgHostAddress = 0x04190000;
constexpr std::uint32_t kMsgRouters = 0x04300000;
constexpr std::uint32_t kMsgLongRouters = 0x0B300000;
constexpr std::uint32_t kMsgSensorList = 0x0471C000;
constexpr std::uint32_t kMsgSensorSerials = 0x04730000;
constexpr std::uint32_t kMsgCommand66Done = 0x04740000;
constexpr std::uint32_t kMsgCorrectness = 0x047A0000;
constexpr std::uint32_t kMsgStreamStart = 0x047C0000;

constexpr std::uint32_t kCmdSensorMode = 0x20000026;
constexpr std::uint32_t kCmdCommand0x20000013 = 0x20000013;
constexpr std::uint32_t kCmdCommand0x20000010 = 0x20000010;
constexpr std::uint32_t kCmdHubFirmware = 0x2000001A;
constexpr std::uint32_t kCmdRouters = 34;
constexpr std::uint32_t kCmdSensorList = 39;
constexpr std::uint32_t kCmdSensorSerials = 40;
constexpr std::uint32_t kCmdStartCompass = 45;
constexpr std::uint32_t kCmdResume = 46;
constexpr std::uint32_t kCmdCommand48 = 48;
constexpr std::uint32_t kCmdCorrectness = 51;
constexpr std::uint32_t kCmdCommand55 = 55;
constexpr std::uint32_t kCmdConnectStream = 64;
constexpr std::uint32_t kCmdCommand66 = 66;
constexpr std::uint32_t kCmdCommand67 = 67;

// With these values one list attempt can last 500 + 20000 + 100 ms, and up to four are made,
// before any stretching of the waits.
constexpr std::uint32_t kListRetries = 3;
constexpr int kListAckTimeout = 500;
constexpr int kListResultTimeout = 20000;
constexpr int kListTimeout = 100;
constexpr int kCorrectnessTimeout = 20000;
constexpr int kConnectAckTimeout = 1500;
constexpr int kConnectResultTimeout = 10000;
constexpr int kCommand66ResultTimeout = 10000;
constexpr int kCommand66ReplyTimeout = 2000;
constexpr int kRouterAckTimeout = 1500;
constexpr int kRouterScanTimeout = 60000;
constexpr std::uint8_t kCorrectionFailedBit = 0x40;

const SendOptions kSensorModeOptions{0, 1000, 1500, 500};
const SendOptions kSensorMode4Options{1, 1000, 1500, 500};
const SendOptions kModeBroadcastOptions{0, 2000, 500, 500};

// (1, 7, 0): the hub has data to say it has none.
bool AnnouncesNothing(const kmcp::ShortMessage& r) {
  return r.body[3] == 1 && r.body[4] == 7 && r.body[5] == 0;
}

// A text both halves of a colon-joined pair, the way the hub's text commands take it.
std::string Joined(const std::string& first, const std::string& second) {
  return first + ":" + second;
}

// The zero-terminated text at `at`, never past `end`.
std::string TextAt(const std::uint8_t* at, const std::uint8_t* end) {
  // Without a zero the text runs up to end, and at equal to end gives an empty string. at must not
  // lie past end, because the distance becomes a size.
  const auto* stop = static_cast<const std::uint8_t*>(std::memchr(at, 0, end - at));
  return std::string(reinterpret_cast<const char*>(at),
                     static_cast<std::size_t>((stop ? stop : end) - at));
}

// Takes the smaller of the header's count and what the record can hold: with 40 bytes after the
// header, 16-byte entries and a count of 5, two entries result and the last 8 bytes are ignored.
// The bytes are copied as they are, so Entry has to be trivially copyable.
template <class Entry, class Header>
std::vector<Entry> EntriesOf(const std::vector<std::uint8_t>& record, const Header& header) {
  std::vector<Entry> entries;
  if (record.size() < sizeof(Header)) return entries;
  const std::size_t room = (record.size() - sizeof(Header)) / sizeof(Entry);
  const std::size_t n = header.count < room ? static_cast<std::size_t>(header.count) : room;
  entries.resize(n);
  // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
  if (n) std::memcpy(entries.data(), record.data() + sizeof(Header), n * sizeof(Entry));
  return entries;
}

// A record too short for the header gives a zeroed one, whose count of 0 leads EntriesOf to an
// empty list.
template <class Header>
Header HeaderOf(const std::vector<std::uint8_t>& record) {
  Header header{};
  if (record.size() >= sizeof header) std::memcpy(&header, record.data(), sizeof header);
  return header;
}

}  // namespace

const SendOptions TamberProtocol::kDefaultOptions{3, 500, 500, 500};
const SendOptions TamberProtocol::kFirmwareOptions{3, 500, 10000, 500};

TamberProtocol::TamberProtocol(IODevice* device, MillisecondClock clock)
    : Protocol(kmcp::kTamber, device, "Tamber", std::move(clock)) {}

// Asks for the size, decodes into a buffer of that size and pops. The pop comes in either case, so
// a message that can't be decoded doesn't stay at the head; the caller sees it as an empty record.
std::vector<std::uint8_t> TamberProtocol::TakeRecord(std::uint32_t id) {
  std::vector<std::uint8_t> record(Decode(id, nullptr, 0));
  if (record.empty() || !Decode(id, record.data(), static_cast<std::uint32_t>(record.size())))
    record.clear();
  PopMessage();
  return record;
}

// True leaves the reply queued for the caller to take. A production message in its place ends the
// exchange with kSendProduction instead of causing another send.
bool TamberProtocol::AwaitReply(const std::uint8_t* sent, std::uint32_t id, int timeout,
                                Attempt* ended) {
  std::uint32_t found = id;
  if (!AwaitMessage(sent, &found, timeout, ended)) return false;
  if (found == id) return true;
  PopMessage();  // a production message in place of the reply
  *ended = Attempt::End(kSendProduction);
  return false;
}

// Only kSendDone leaves a message behind, and the caller then has to take it off the queue.
int TamberProtocol::QueryMessage(std::uint32_t code, std::uint32_t id, std::uint8_t destination) {
  const int result = SendAndWaitMessage(code, id, destination, kDefaultOptions);
  if (result == kSendProduction) PopMessage();
  return result;
}

// ---- Plain exchanges -----------------------------------------------------------------------

int TamberProtocol::SetSensorMode(std::uint8_t sensorId, std::uint8_t mode) {
  // The mode goes to the one sensor first and then to all sensors, whatever the first exchange
  // gave. Only the first outcome is returned; that of the second is ignored.
  const int result = SendAndWaitProgress(kCmdSensorMode, &mode, 1, sensorId,
                                         mode == 4 ? kSensorMode4Options : kSensorModeOptions);
  SendAndWaitReply(kCmdSensorMode, &mode, 1, kAllSensors, kModeBroadcastOptions);
  return result;
}

int TamberProtocol::SetWifiRouter(const std::string& ssid, const std::string& password) {
  // The terminating zero is part of the payload, as size() counts an appended character: "ab" and
  // "cd" give ab:cd and a zero, 6 bytes. The string isn't const because it is overwritten after
  // the exchange.
  std::string text = Joined(ssid, password) + '\0';
  const int result =
      SendAndWaitReply(kmcp::kCmdSetWifiRouter, text.data(),
                       static_cast<std::uint32_t>(text.size()), kHub, kDefaultOptions);
  std::fill(text.begin(), text.end(), '\0');  // the password goes no further
  return result;
}

int TamberProtocol::ConfigCompass(const float* values, std::uint32_t count, std::uint8_t sensorId) {
  return SendAndWaitReply(kmcp::kCmdCompassValues, values,
                          static_cast<std::uint32_t>(count * sizeof(float)), sensorId,
                          kDefaultOptions);
}

// The port travels as decimal text: "host" and 80 make host:80 and a zero, 8 bytes.
int TamberProtocol::SetHostAddress(const std::string& address, std::uint16_t port) {
  const std::string text = Joined(address, std::to_string(port)) + '\0';
  return SendAndWaitReply(kmcp::kCmdSetHostAddress, text.data(),
                          static_cast<std::uint32_t>(text.size()), kHub, kDefaultOptions);
}

int TamberProtocol::Command0x20000013(std::uint8_t sensorId) {
  return SendAndWaitReply(kCmdCommand0x20000013, nullptr, 0, sensorId, kDefaultOptions);
}

int TamberProtocol::Command0x20000010(std::uint8_t sensorId) {
  return SendAndWaitReply(kCmdCommand0x20000010, nullptr, 0, sensorId, kDefaultOptions);
}

int TamberProtocol::Command55(std::uint32_t value) {
  return SendAndWaitReply(kCmdCommand55, &value, sizeof value, kHub, kDefaultOptions);
}

int TamberProtocol::ResumeTransmission() {
  return SendAndWaitReply(kCmdResume, nullptr, 0, kHub, kDefaultOptions);
}

int TamberProtocol::Command67() {
  return SendAndWaitReply(kCmdCommand67, nullptr, 0, kHub, kDefaultOptions);
}

int TamberProtocol::StopTransmission() {
  // Cleared before sending, so the flag is off even when the hub never answers. Starting works the
  // other way round and sets it only after success.
  SetTransmitting(false);
  return SendAndWaitReply(kmcp::kCmdStopTamber, nullptr, 0, kHub, kDefaultOptions);
}

int TamberProtocol::Command48() {
  return SendAndWaitReply(kCmdCommand48, nullptr, 0, kHub, kDefaultOptions);
}

// Only retries and messageTimeout of the options matter here, since SendAndWaitData has its own
// times for the acknowledgement and the result.
int TamberProtocol::StartCompassData(std::uint32_t value) {
  return SendAndWaitData(kCmdStartCompass, &value, sizeof value, kHub, kDefaultOptions);
}

int TamberProtocol::StartFirmwareTransfer(std::uint32_t size) {
  return SendAndWaitReply(kmcp::kCmdFirmwareUpdateStart, &size, sizeof size, kHub,
                          kFirmwareOptions);
}

// A block whose acknowledgement or result is lost is written again, so the hub can receive the
// same block more than once. No offset or block number is added here; keeping the blocks in order
// is up to the caller.
int TamberProtocol::SendFirmwareBlock(const std::uint8_t* bytes, std::uint32_t length) {
  return SendAndWaitReply(kmcp::kCmdFirmwareBlock, bytes, length, kHub, kFirmwareOptions);
}

int TamberProtocol::CommitFirmwareImage(std::uint8_t destination, bool bootloader) {
  const std::uint32_t flag = bootloader ? 1 : 0;
  return SendAndWaitReply(kmcp::kCmdFirmwareUpdateTarget, &flag, sizeof flag, destination,
                          kFirmwareOptions);
}

// ---- Replies read from the queue -----------------------------------------------------------

int TamberProtocol::QueryUpdateKey(UpdateKey* key) {
  const int result = QueryMessage(kmcp::kCmdUpdateKeyQuery, kMsgUpdateKey, kHub);
  if (result != kSendDone) return result;
  kmcp::tamber::UpdateKey record{};
  // Decoding with 1 as the last argument takes the reply off the queue, so only a failed decode
  // needs the pop. key is written on success alone, and record.bytes has to be at least as long as
  // key.
  const bool decoded = MsgCodecDecode(&Codec(), kMsgUpdateKey, &record, sizeof record, 1) != 0;
  if (!decoded) {
    PopMessage();  // without the program's key bytes the reply makes no key
    return kSendIoFailure;
  }
  std::memcpy(key->data(), record.bytes, key->size());
  std::memset(&record, 0, sizeof record);
  return kSendDone;
}

int TamberProtocol::QueryHubFirmwareVersion(kmcp::tamber::KMCP_FIRMWARE_VERSION* version) {
  const int result = QueryMessage(kCmdHubFirmware, kMsgHubFirmware, kHub);
  if (result != kSendDone) return result;
  // The decode writes straight into the caller's struct, and a reply that can't be decoded is
  // reported as kSendIoFailure although the exchange itself went well.
  if (!MsgCodecDecode(&Codec(), kMsgHubFirmware, version, sizeof *version, 1)) {
    PopMessage();
    return kSendIoFailure;
  }
  return kSendDone;
}

int TamberProtocol::QueryHubPid(std::uint8_t destination, kmcp::tamber::HubIdentity* identity) {
  const int result = QueryMessage(kmcp::kCmdIdentityProbe, kMsgIdentity, destination);
  if (result != kSendDone) return result;
  if (!MsgCodecDecode(&Codec(), kMsgIdentity, identity, sizeof *identity, 1)) {
    PopMessage();
    return kSendIoFailure;
  }
  return kSendDone;
}

int TamberProtocol::QueryWifiRouterInfo(std::string* ssid, std::string* password) {
  const int result = QueryMessage(kmcp::kCmdWifiRouterQuery, kMsgWifiRouter, kHub);
  if (result != kSendDone) return result;
  // The record: a pointer to the password, then the SSID and the password, each terminated.
  const std::vector<std::uint8_t> record = TakeRecord(kMsgWifiRouter);
  if (record.size() < sizeof(kmcp::tamber::TextPair)) return kSendIoFailure;
  const std::uint8_t* end = record.data() + record.size();
  const std::uint8_t* first = record.data() + sizeof(kmcp::tamber::TextPair);
  *ssid = TextAt(first, end);
  // The password is found by the length of the SSID, not by the stored pointer: for ab, zero, cd,
  // zero the SSID takes 2 bytes and the password starts at offset 3. When the SSID has no zero,
  // min holds the start at the end and the password is empty.
  const std::uint8_t* second = std::min(end, first + ssid->size() + 1);
  *password = TextAt(second, end);
  return kSendDone;
}

int TamberProtocol::QueryHostAddress(std::string* address, std::uint16_t* port) {
  const int result = QueryMessage(kmcp::kCmdHostAddressQuery, kMsgHostAddress, kHub);
  if (result != kSendDone) return result;
  const std::vector<std::uint8_t> record = TakeRecord(kMsgHostAddress);
  if (record.size() < sizeof(kmcp::tamber::TextPair)) return kSendIoFailure;
  const std::uint8_t* end = record.data() + record.size();
  const std::uint8_t* first = record.data() + sizeof(kmcp::tamber::TextPair);
  *address = TextAt(first, end);
  const std::string portText = TextAt(std::min(end, first + address->size() + 1), end);
  std::uint32_t value = 0;
  // Reads digits up to the first other character, so "80x" gives 80 and an empty text 0. The
  // 24-bit mask keeps value * 10 + 9 inside 32 bits and doesn't disturb the low 16 bits that
  // become the port, so 65616 comes out as 80.
  for (char c : portText) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & 0xFFFFFFu;
  }
  *port = static_cast<std::uint16_t>(value);
  return kSendDone;
}

// ---- Reply lists ---------------------------------------------------------------------------

int TamberProtocol::RequestList(std::uint32_t code, const std::uint32_t* payload,
                                std::uint32_t listId, int listTimeout,
                                const std::function<void()>& take) {
  // payload is either null or a single 32-bit value. take runs with the list at the head of the
  // queue and has to remove it.
  return SendWithRetries(
      code, payload, payload ? sizeof *payload : 0, kHub, kListRetries,
      [&](const std::uint8_t* sent) {
        Attempt ended{};
        kmcp::ShortMessage result{};
        if (!AwaitAnswer(sent, kListAckTimeout, kListResultTimeout, &result, &ended)) return ended;
        // Tested before AnnouncesData, which accepts 1, 7, 0 as well and would lead to a wait for
        // a list that isn't coming. take is not called, so the caller's list stays empty.
        if (AnnouncesNothing(result)) return Attempt::End(kSendDataReplied);
        if (!IsDone(result) && !AnnouncesData(result)) return Attempt::Retry(kSendFailed);
        if (!AwaitReply(sent, listId, listTimeout, &ended)) return ended;
        take();
        return Attempt::End(kSendDone);
      });
}

int TamberProtocol::QuerySensorList(std::vector<kmcp::tamber::SensorFirmwareEntry>& versions) {
  // Cleared up front so that a failed exchange doesn't leave old entries behind.
  versions.clear();
  return RequestList(kCmdSensorList, nullptr, kMsgSensorList, kListTimeout, [&] {
    const auto record = TakeRecord(kMsgSensorList);
    versions =
        EntriesOf<kmcp::tamber::SensorFirmwareEntry>(record, HeaderOf<kmcp::ListHeader>(record));
  });
}

int TamberProtocol::QuerySensorSerials(bool startStream,
                                       std::vector<kmcp::tamber::SensorSerialEntry>& serials,
                                       std::uint32_t* frequency) {
  serials.clear();
  const std::uint32_t flag = startStream ? 1 : 0;
  // The flag decides which message brings the list: with a stream start it comes under a
  // ScanHeader that also holds the frequency, otherwise under a plain ListHeader. frequency may be
  // null and is left untouched when no stream is started.
  const int result =
      RequestList(kCmdSensorSerials, &flag, startStream ? kMsgStreamStart : kMsgSensorSerials,
                  kListTimeout, [&] {
                    if (startStream) {
                      const auto record = TakeRecord(kMsgStreamStart);
                      const auto header = HeaderOf<kmcp::tamber::ScanHeader>(record);
                      serials = EntriesOf<kmcp::tamber::SensorSerialEntry>(record, header);
                      if (frequency) *frequency = header.frequency;
                    } else {
                      const auto record = TakeRecord(kMsgSensorSerials);
                      serials = EntriesOf<kmcp::tamber::SensorSerialEntry>(
                          record, HeaderOf<kmcp::ListHeader>(record));
                    }
                  });
  if (result == kSendDone && startStream) SetTransmitting(true);
  return result;
}

int TamberProtocol::QueryCorrections(std::vector<kmcp::tamber::SensorValueEntry>& entries) {
  entries.clear();
  return RequestList(kCmdCorrectness, nullptr, kMsgCorrectness, kCorrectnessTimeout, [&] {
    const auto record = TakeRecord(kMsgCorrectness);
    entries = EntriesOf<kmcp::tamber::SensorValueEntry>(record, HeaderOf<kmcp::ListHeader>(record));
  });
}

int TamberProtocol::QuerySensorsCorrect(std::map<std::uint8_t, std::uint32_t>& values) {
  values.clear();
  std::vector<kmcp::tamber::SensorValueEntry> entries;
  const int result = QueryCorrections(entries);
  // A sensor listed twice keeps its later value. After a failure entries is empty, and so is the
  // map.
  for (const auto& e : entries) values[e.sensorId] = e.value;
  return result;
}

int TamberProtocol::QuerySensorsCorrectIds(std::vector<std::uint8_t>& ids) {
  ids.clear();
  std::vector<kmcp::tamber::SensorValueEntry> entries;
  const int result = QueryCorrections(entries);
  // A value of 0x41 has the bit set and is listed, 0x01 is not. Repeated ids are kept.
  for (const auto& e : entries)
    if (e.value & kCorrectionFailedBit) ids.push_back(e.sensorId);
  return result;
}

int TamberProtocol::QueryNearbyWifiRouters(std::vector<kmcp::tamber::RouterEntry>& routers) {
  routers.clear();
  return SendWithRetries(kCmdRouters, nullptr, 0, kHub, kListRetries,
                         [&](const std::uint8_t* sent) {
                           Attempt ended{};
                           if (!AwaitAcceptance(sent, kRouterAckTimeout, &ended)) return ended;
                           // The list comes when the hub has scanned; meanwhile every other message
                           // goes out by its own id.
                           bool production = false, listed = false;
                           // Unlike the other lists, this one is matched by id alone, without the
                           // sequence number, and no result is awaited before it. A time-out makes
                           // SendWithRetries send the command again, so four attempts can take
                           // over four minutes.
                           const int wait = WaitUntil(
                               [&] {
                                 std::uint32_t id;
                                 while (MsgCodecNextId(&Codec(), &id)) {
                                   if (id == kMsgRouters || id == kMsgLongRouters) {
                                     const auto record = TakeRecord(id);
                                     routers = EntriesOf<kmcp::tamber::RouterEntry>(
                                         record, HeaderOf<kmcp::ListHeader>(record));
                                     listed = true;
                                     return true;
                                   }
                                   if (id == kmcp::kMsgProduction) {
                                     PopMessage();
                                     production = true;
                                     return true;
                                   }
                                   DispatchOldest(id);
                                 }
                                 return false;
                               },
                               kMessageReadSize, kRouterScanTimeout);
                           if (wait != kWaitFound) return AfterWait(wait);
                           // An empty list is reported in the same way as a production message in
                           // its place, and neither is tried again.
                           if (production || (listed && routers.empty()))
                             return Attempt::End(kSendProduction);
                           return Attempt::End(kSendDone);
                         });
}

int TamberProtocol::ConnectStream(std::uint32_t connectValue, StreamStart* start) {
  return SendWithRetries(
      kCmdConnectStream, &connectValue, sizeof connectValue, kHub, kListRetries,
      [&](const std::uint8_t* sent) {
        Attempt ended{};
        // AwaitAcceptance asks for a retry after a refusal; here a refusal is final, while a
        // time-out may still be retried.
        if (!AwaitAcceptance(sent, kConnectAckTimeout, &ended))
          return ended.result == kSendRefused ? Attempt::End(kSendRefused) : ended;
        kmcp::ShortMessage result{};
        if (!AwaitResult(sent, kConnectResultTimeout, &result, &ended)) return ended;
        if (AnnouncesNothing(result)) return Attempt::End(kSendDataReplied);
        if (!IsDone(result) && !AnnouncesData(result)) return Attempt::End(kSendFailed);

        // The four replies are awaited in this fixed order. AwaitReply dispatches what it passes
        // over, so a reply arriving ahead of its turn is gone, its own wait times out and the
        // whole command may be sent again. start is filled piece by piece, so a failed call can
        // leave it partly written.
        if (!AwaitReply(sent, kMsgStreamStart, 2000, &ended)) return ended;
        {
          const auto record = TakeRecord(kMsgStreamStart);
          const auto header = HeaderOf<kmcp::tamber::ScanHeader>(record);
          start->frequency = header.frequency;
          start->serials = EntriesOf<kmcp::tamber::SensorSerialEntry>(record, header);
        }
        if (!AwaitReply(sent, kMsgHubFirmware, 4000, &ended)) return ended;
        // A firmware or identity reply that can't be decoded is dropped, and the exchange goes on
        // to the next one.
        if (!MsgCodecDecode(&Codec(), kMsgHubFirmware, &start->firmware, sizeof start->firmware, 1))
          PopMessage();
        if (!AwaitReply(sent, kMsgIdentity, 2000, &ended)) return ended;
        if (!MsgCodecDecode(&Codec(), kMsgIdentity, &start->identity, sizeof start->identity, 1))
          PopMessage();
        if (!AwaitReply(sent, kMsgSensorList, 2000, &ended)) return ended;
        {
          const auto record = TakeRecord(kMsgSensorList);
          start->versions = EntriesOf<kmcp::tamber::SensorFirmwareEntry>(
              record, HeaderOf<kmcp::ListHeader>(record));
        }
        SetTransmitting(true);
        return Attempt::End(kSendDone);
      });
}

int TamberProtocol::Command66() {
  return SendWithRetries(
      kCmdCommand66, nullptr, 0, kHub, kListRetries, [&](const std::uint8_t* sent) {
        Attempt ended{};
        if (!AwaitAcceptance(sent, kListAckTimeout, &ended))
          return ended.result == kSendRefused ? Attempt::End(kSendRefused) : ended;
        kmcp::ShortMessage result{};
        if (!AwaitResult(sent, kCommand66ResultTimeout, &result, &ended)) return ended;
        // A plain done gives kSendDataReplied here; kSendDone is kept for the case where the
        // announced message arrived. That message is popped unread, as only its arrival counts.
        if (IsDone(result)) return Attempt::End(kSendDataReplied);
        if (!AnnouncesData(result)) return Attempt::End(kSendFailed);
        if (!AwaitReply(sent, kMsgCommand66Done, kCommand66ReplyTimeout, &ended)) return ended;
        PopMessage();
        return Attempt::End(kSendDone);
      });
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
