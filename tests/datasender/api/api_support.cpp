/*
 * Lines loop-back clients up with a data pipe and reads command replies whole, so that tests can
 * compare exact bytes.
 */
#include "api_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace dstest {

void syncDataClients(void* pipe, const std::vector<LoopbackClient*>& clients) {
  const std::uint8_t probe = 'P';
  std::vector<bool> reached(clients.size(), false);
  ASSERT_TRUE(waitUntil([&] {
    BDSSendData(pipe, &probe, 1);
    for (std::size_t i = 0; i < clients.size(); ++i)
      if (!reached[i]) reached[i] = clients[i]->readable(0.01);
    return std::all_of(reached.begin(), reached.end(), [](bool r) { return r; });
  }));
  const Bytes marker = textBytes("<synchronised>");
  BDSSendData(pipe, marker.data(), static_cast<int>(marker.size()));
  for (LoopbackClient* client : clients) {
    // A client may hold several probes by now, as one goes out in each round until the slowest
    // client is reached. Reading single bytes up to the marker drops them and takes nothing sent
    // later.
    Bytes seen;
    while (
        seen.size() < marker.size() ||
        !std::equal(marker.begin(), marker.end(), seen.end() - static_cast<long>(marker.size()))) {
      const auto byte = client->read(1);
      ASSERT_TRUE(byte);
      seen.push_back((*byte)[0]);
    }
  }
}

Bytes readRecord(LoopbackClient& client) {
  const auto header = client.read(16);
  if (!header) return {};
  // The length is at byte 6; a "pong" reply has 4 there and gives 20 bytes.
  std::int32_t length = 0;
  std::memcpy(&length, header->data() + 6, 4);
  Bytes record = *header;
  if (length > 0) {
    const auto payload = client.read(static_cast<std::size_t>(length));
    if (!payload) return {};
    record.insert(record.end(), payload->begin(), payload->end());
  }
  return record;
}

}  // namespace dstest
