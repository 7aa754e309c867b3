// The protocol of the legacy suit: a receiver at 0xB0 that lists its sensors and streams the
// motion frames of up to three actors' sensors after the start command. Start, sleep, power off
// and the message wait are shared with the Drivara hub, which speaks them too.
#pragma once

#include <list>
#include <vector>

#include "tlcore/comm/protocol/protocol.h"

namespace tlcore {
namespace comm {
namespace internal {

class LegacyProtocol : public Protocol {
 public:
  explicit LegacyProtocol(IODevice* device, MillisecondClock clock = {});

  // Command 8: kSendDone when the receiver reports no sensors, kSendDataReplied with `ids` in
  // the order listed, kSendProduction when a production message comes in place of the list, or
  // a failure. A two-step result passes the second result's last byte on in `detail` and ends
  // with kSendTimedOut.
  int QuerySensorList(std::vector<std::uint8_t>& ids, std::uint32_t& detail);
  // Listens for one second and lists, in increasing order, every sensor that sent motion: 0, or
  // 3 when none did.
  int CollectSensors(std::list<int>& ids);
  int StartStream();
  int Sleep();
  int PowerOff();
  // Reads until a message `id` or a production message is queued (left queued), dispatching
  // the rest: kWaitFound, kWaitTimedOut or kWaitFailed.
  int WaitForMessage(std::uint32_t id, int timeout);

 protected:
  LegacyProtocol(std::uint32_t family, IODevice* device, const std::string& name,
                 MillisecondClock clock);

  // The sensor query both families send (command `code`, three retries): the list message
  // `listId` is handed to `takeList`, which pops it; a two-step result's detail goes to
  // `*detail`.
  int QuerySensors(std::uint32_t code, std::uint32_t listId, const std::function<void()>& takeList,
                   std::uint32_t* detail);
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
