/*
 * Finds a hub's sensors, either by asking for the list or by listening for motion frames, and
 * sends the start, sleep and power-off commands. QuerySensors is the shared exchange: its caller
 * supplies the command, the list message's id and a callback that reads the list, so a derived
 * protocol can reuse it for another list format. What is found goes back through the arguments.
 */
#include "tlcore/comm/protocol/legacy_protocol.h"

#include "kmcp/commands.h"
#include "kmcp/frame.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

constexpr std::uint32_t kMsgSensorList = 0x04700000;
constexpr int kQueryAckTimeout = 500;
constexpr int kQueryResultTimeout = 20000;
constexpr int kListTimeout = 500;
constexpr int kCollectMs = 1000;
constexpr std::uint32_t kQueryRetries = 3;
constexpr int kLastSensorId = 254;

}  // namespace

LegacyProtocol::LegacyProtocol(IODevice* device, MillisecondClock clock)
    : LegacyProtocol(kmcp::kLegacy, device, "Legacy", std::move(clock)) {}

LegacyProtocol::LegacyProtocol(std::uint32_t family, IODevice* device, const std::string& name,
                               MillisecondClock clock)
    : Protocol(family, device, name, std::move(clock)) {}

// `takeList` runs with the list at the head of the queue and must pop it. `detail` must be a valid
// pointer and is written only for a two-step answer, which ends as kSendTimedOut without a list.
int LegacyProtocol::QuerySensors(std::uint32_t code, std::uint32_t listId,
                                 const std::function<void()>& takeList, std::uint32_t* detail) {
  return SendWithRetries(code, nullptr, 0, 0, kQueryRetries, [&](const std::uint8_t* sent) {
    Attempt ended{};
    kmcp::ShortMessage result{};
    if (!AwaitAnswer(sent, kQueryAckTimeout, kQueryResultTimeout, &result, &ended)) return ended;
    if (IsDone(result)) return Attempt::End(kSendDone);
    if (IsTwoStep(result)) {
      kmcp::ShortMessage second{};
      if (!AwaitResult(sent, kQueryResultTimeout, &second, &ended)) return ended;
      *detail = second.body[5];
      return Attempt::End(kSendTimedOut);
    }
    if (!AnnouncesData(result)) return Attempt::Retry(kSendTimedOut);
    const int wait = WaitForMessage(listId, kListTimeout);
    if (wait != kWaitFound) return AfterWait(wait);
    // A production message in place of the list is no list: it stays queued for its delegate.
    std::uint32_t id = 0;
    // WaitForMessage stops at the list or at a production message, so the head of the queue is
    // read again to tell which it was.
    MsgCodecNextId(&Codec(), &id);
    if (id == kmcp::kMsgProduction) return Attempt::End(kSendProduction);
    takeList();
    return Attempt::End(kSendDataReplied);
  });
}

int LegacyProtocol::QuerySensorList(std::vector<std::uint8_t>& ids, std::uint32_t& detail) {
  return QuerySensors(
      kmcp::kCmdConnect, kMsgSensorList,
      [&] {
        // A count, then one id byte per sensor.
        std::vector<std::uint8_t> record(Decode(kMsgSensorList, nullptr, 0));
        // Cleared only once a list has arrived; if it then fails to decode, the caller gets an
        // empty vector with kSendDataReplied.
        ids.clear();
        if (record.size() >= sizeof(kmcp::ListHeader) &&
            Decode(kMsgSensorList, record.data(), static_cast<std::uint32_t>(record.size())))
          ids.assign(record.begin() + sizeof(kmcp::ListHeader), record.end());
        PopMessage();
      },
      &detail);
}

// Returns kSendTimedOut with an empty list both when nothing was heard and when no id from 1 to
// 254 was counted.
int LegacyProtocol::CollectSensors(std::list<int>& ids) {
  MsgCodecResetStatistics(&Codec());
  const bool heard = Listen(kCollectMs, [this](std::uint32_t id) {
    if (id == kmcp::kMsgMotion) MsgCodecCountFrame(&Codec());
    PopMessage();
  });
  ids.clear();
  if (!heard) return kSendTimedOut;
  for (int id = 1; id <= kLastSensorId; ++id)
    if (MsgCodecReceivedCount(&Codec(), static_cast<std::uint8_t>(id)) > 0) ids.push_back(id);
  return ids.empty() ? kSendTimedOut : kSendDone;
}

int LegacyProtocol::StartStream() {
  return SendAndWaitReply(kmcp::kCmdStartStream, nullptr, 0, kmcp::kHubAddress, SendOptions());
}

int LegacyProtocol::Sleep() {
  return SendAndWaitReply(kmcp::kCmdSleep, nullptr, 0, 0, SendOptions());
}

int LegacyProtocol::PowerOff() {
  return SendAndWaitReply(kmcp::kCmdPowerOff, nullptr, 0, 0, SendOptions());
}

// Leaves the message it finds in the queue for the caller.
int LegacyProtocol::WaitForMessage(std::uint32_t id, int timeout) {
  return WaitUntil(
      [&] {
        std::uint32_t queued;
        while (MsgCodecNextId(&Codec(), &queued)) {
          if (queued == id || queued == kmcp::kMsgProduction) return true;
          // Messages ahead of the wanted one go to their normal handling. The loop relies on this
          // call to remove them, or it would meet the same id again.
          DispatchOldest(queued);
        }
        return false;
      },
      kMessageReadSize, timeout);
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
