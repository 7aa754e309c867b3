// Probes side by side: each thread runs many identity exchanges over transports of its own, the
// families alternating, with motion streamed in front of every answer. Nothing is shared but the
// code, so every result must be the family its device claimed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "scripted_device.h"
#include "tlcore/comm/discovery/family_probe.h"

namespace {

using namespace protocoltest;
using tlcore::comm::internal::identifyFamily;

Bytes identity(const Bytes& f, const char* letters) {
  Bytes payload{7, 0, 0, 0};
  for (int i = 4; i >= 0; --i) payload.push_back(static_cast<std::uint8_t>(letters[i]));
  return tk::encodeDataReply(f[2], 0xC0, 0xA0, 0x15, payload);
}

TEST(FamilyProbeHammer, ProbesOnSeveralThreadsKeepTheirOwnAnswers) {
  constexpr int kThreads = 4;
  constexpr int kProbes = 40;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < kProbes; ++i) {
        const bool tamber = (t + i) % 2 == 0;
        ScriptedDevice device;
        device.onWrite = [&](const Bytes& f, ScriptedDevice& d) {
          d.Send(join({motion(1, static_cast<std::uint8_t>(i)),
                       tk::encodeLinkFrame(2, f[2], f[4], 0xA0, {f[5], f[6], 0, 0, 0, 0}),
                       identity(f, tamber ? "CKH01" : "KCH01")}));
        };
        if (identifyFamily(&device, 0x15, device.Clock()) != (tamber ? 1 : 2)) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
