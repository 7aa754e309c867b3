// Many threads at once on every pipe: host threads pushing, clients coming and going, targets
// changing, the callback replaced, pipes stopped under traffic, command connections past the cap
// and idle ones closed while others arrive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "datasender/support/loopback.h"
#include "pipes/command_callback.h"
#include "pipes/server_cmd_socket.h"
#include "pipes/server_tcp_socket.h"
#include "pipes/server_udp_socket.h"

namespace {

using dstest::Bytes;
using dstest::LoopbackClient;
using dstest::StreamReader;

// Puts the data, UDP and command pipes under load from several threads at once and then checks
// that nothing was mixed up or left behind. Frames carry their pushing thread and number, so a
// receiver can rebuild every expected byte from the frame's own header and needs no record shared
// with the pushers. The tests share one shape: start on port 0, run workers until an atomic flag
// drops, join them, then wait for counts to settle before stopping the pipe. The command tests
// also share a process-wide callback and the host objects below, so they clear the callback once
// their pipe has stopped.
constexpr int kPushers = 4;
constexpr std::uint32_t kFramesEach = 400;

// A frame that names its pushing thread and its number there: size, thread, number, pattern.
Bytes taggedFrame(std::uint32_t thread, std::uint32_t number) {
  // Sizes run from 12 to 711, so the three header fields always fit, and a frame may be nothing
  // but its header. Thread 1, number 20 gives 1060 + 11 = 1071, which is 371 modulo 700, so 383
  // bytes.
  const std::uint32_t size = 12 + (number * 53 + thread * 11) % 700;
  Bytes frame = dstest::patternFrame(number, size);
  // The header overwrites the first 12 pattern bytes, in the machine's own byte order; cutTagged
  // reads it back the same way in the same process.
  std::memcpy(frame.data(), &size, 4);
  std::memcpy(frame.data() + 4, &thread, 4);
  std::memcpy(frame.data() + 8, &number, 4);
  return frame;
}

// Per pushing thread, the numbers of the frames in the stream, in order; false when the stream
// does not cut into whole, intact frames.
bool cutTagged(const Bytes& stream, std::map<std::uint32_t, std::vector<std::uint32_t>>& numbers) {
  // Lists are appended to, so callers pass an empty map. An empty stream counts as intact and
  // leaves the map empty, which is why the tests also check how many threads and frames were
  // found.
  std::size_t at = 0;
  while (at + 12 <= stream.size()) {
    std::uint32_t size = 0, thread = 0, number = 0;
    std::memcpy(&size, &stream[at], 4);
    std::memcpy(&thread, &stream[at + 4], 4);
    std::memcpy(&number, &stream[at + 8], 4);
    // Rebuilding the frame from its thread and number is bounded even when the stream is garbage:
    // the modulo keeps it under 712 bytes whatever the header says.
    const Bytes expected = taggedFrame(thread, number);
    // The order of these checks matters: the size must be the expected one and the frame must end
    // inside the stream before std::equal may walk over it.
    if (size != expected.size() || at + size > stream.size() ||
        !std::equal(expected.begin(), expected.end(), stream.begin() + static_cast<long>(at)))
      return false;
    numbers[thread].push_back(number);
    at += size;
  }
  // A tail shorter than a header ends the loop with bytes left over, and that counts as a broken
  // stream.
  return at == stream.size();
}

TEST(Hammer, DataPipeKeepsEachPushersOrderWhileClientsComeAndGo) {
  bds::ServerTcpSocket pipe;
  ASSERT_TRUE(pipe.start_server("127.0.0.1", 0));
  const int port = pipe.boundPort();
  std::vector<std::unique_ptr<StreamReader>> stayers;
  for (int i = 0; i < 3; ++i) stayers.push_back(std::make_unique<StreamReader>(port));
  // The stayers must be counted as clients before the first push: one that joined later would miss
  // early frames, and its numbers would not start at 0.
  ASSERT_TRUE(dstest::waitUntil([&] { return pipe.clientCount() == 3; }));

  std::atomic<std::size_t> pushedBytes{0};
  std::atomic<bool> pushing{true};
  std::vector<std::thread> threads;
  for (std::uint32_t t = 0; t < kPushers; ++t)
    threads.emplace_back([&, t] {
      for (std::uint32_t n = 0; n < kFramesEach; ++n) {
        const Bytes frame = taggedFrame(t, n);
        pipe.push_data(frame.data(), static_cast<int>(frame.size()));
        // Added only after the push returned, so a thread that waits for this total waits for
        // bytes already handed to the pipe.
        pushedBytes += frame.size();
        // Paced on the stayers, so that none falls behind its bound on a slow machine.
        if (n % 50 == 49) {
          // Each pusher pauses after its 50th, 100th and so on to its 400th frame, eight times in
          // all. The result of the wait is ignored here; the verdict falls on the main thread
          // below.
          const std::size_t pushed = pushedBytes.load();
          for (const auto& reader : stayers) reader->waitFor(pushed);
        }
      }
    });
  std::vector<std::thread> churners;
  for (int c = 0; c < 2; ++c)
    churners.emplace_back([&, c] {
      // One churner leaves with a reset, the other by the client's destructor, so the pipe meets
      // both kinds of departure. The flag drops only after the pushers are joined, so the churn
      // lasts as long as the pushing.
      while (pushing) {
        LoopbackClient passing(port);
        passing.readable(0.005);
        if (c == 0) passing.abort();
      }
    });
  for (std::thread& t : threads) t.join();
  pushing = false;
  for (std::thread& t : churners) t.join();

  for (const auto& reader : stayers) {
    ASSERT_TRUE(reader->waitFor(pushedBytes.load()));
    // Reading stops before bytes() is taken, as its contents are stable only from then on.
    reader->stop();
    std::map<std::uint32_t, std::vector<std::uint32_t>> numbers;
    ASSERT_TRUE(cutTagged(reader->bytes(), numbers));
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kPushers));
    for (const auto& [thread, list] : numbers) {
      ASSERT_EQ(list.size(), kFramesEach) << "thread " << thread;
      // Frames of different threads may interleave freely; within one thread the list must be
      // exactly 0 to 399, with no gap, repeat or swap.
      for (std::uint32_t n = 0; n < kFramesEach; ++n) ASSERT_EQ(list[n], n);
    }
  }
  // A client that has gone is noticed when a send to it fails: a few more frames find them all.
  const std::uint8_t flush = 0;
  // The flush bytes belong to no tagged frame, so they may go out only after the stayers' streams
  // have been cut and checked.
  EXPECT_TRUE(dstest::waitUntil([&] {
    pipe.push_data(&flush, 1);
    return pipe.clientCount() == 3;
  })) << "the passing clients are dropped";
  pipe.stop_server();
}

TEST(Hammer, UdpTargetsChangeWhileFramesGoOut) {
  bds::ServerUdpSocket pipe;
  ASSERT_TRUE(pipe.start_server("127.0.0.1", 0));
  dstest::UdpReceiver receiver;
  ASSERT_TRUE(pipe.add_client("127.0.0.1", receiver.port()));
  std::atomic<bool> running{true};
  std::thread changer([&] {
    // A window of ports slides from 41000 to 41050 and wraps. The first step removes 40999, which
    // was not added here, and 41050 is added again on every lap without being removed, so absent
    // and repeated targets are exercised too.
    for (int port = 41000; running; port = port == 41050 ? 41000 : port + 1) {
      pipe.add_client("127.0.0.1", port);
      pipe.remove_client("127.0.0.1", port - 1);
    }
  });
  std::vector<std::thread> pushers;
  for (std::uint32_t t = 0; t < kPushers; ++t)
    pushers.emplace_back([&, t] {
      for (std::uint32_t n = 0; n < kFramesEach; ++n) {
        const Bytes frame = taggedFrame(t, n);
        pipe.push_data(frame.data(), static_cast<int>(frame.size()));
      }
    });
  // Datagrams may be lost on the way in; those that arrive are whole and in each pusher's order.
  std::map<std::uint32_t, std::uint32_t> next;
  std::size_t received = 0;
  // Receiving runs while the pushers still send, so the socket is drained as it fills. The loop
  // ends at 1600 datagrams or after two seconds of silence, since lost ones would otherwise keep
  // it waiting.
  while (received < kPushers * kFramesEach) {
    const auto datagram = receiver.receive(2.0);
    if (!datagram) break;
    std::map<std::uint32_t, std::vector<std::uint32_t>> numbers;
    ASSERT_TRUE(cutTagged(*datagram, numbers));
    ASSERT_EQ(numbers.size(), 1u);
    const auto& [thread, list] = *numbers.begin();
    ASSERT_EQ(list.size(), 1u);
    // Gaps pass, repeats and swaps do not: after number 7 the next allowed is 8, so 9 is accepted
    // as a loss of 8, while a second 7 fails.
    ASSERT_GE(list[0], next[thread]);
    next[thread] = list[0] + 1;
    ++received;
  }
  for (std::thread& t : pushers) t.join();
  running = false;
  changer.join();
  EXPECT_GT(received, 0u);
  pipe.stop_server();
}

// Two hosts whose callbacks each insist on their own user pointer.
struct HostA {
  std::atomic<int> calls{0};
};
struct HostB {
  std::atomic<int> calls{0};
};
HostA hostA;
HostB hostB;
// Counts calls in which a function met the other host's pointer, as would happen if the pair were
// replaced in two separate steps.
std::atomic<int> mismatches{0};

// Leaves the record untouched and returns true; the command test counts a reply as good when it
// brings back the request's own id and payload.
bool echoA(void* user, void*, void*) {
  if (user != &hostA) ++mismatches;
  ++hostA.calls;
  return true;
}
bool echoB(void* user, void*, void*) {
  if (user != &hostB) ++mismatches;
  ++hostB.calls;
  return true;
}

TEST(Hammer, CommandClientsAtOnceWhileTheCallbackIsReplaced) {
  bds::ServerCmdSocket pipe;
  ASSERT_TRUE(pipe.start_server("127.0.0.1", 0));
  const int port = pipe.boundPort();
  bds::setCommandCallback(&hostA, &echoA);
  std::atomic<bool> running{true};
  std::thread replacer([&] {
    for (bool a = false; running; a = !a) {
      if (a) {
        bds::setCommandCallback(&hostA, &echoA);
      } else {
        bds::setCommandCallback(&hostB, &echoB);
      }
      std::this_thread::yield();
    }
  });
  std::atomic<int> good{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 6; ++c)
    clients.emplace_back([&, c] {
      LoopbackClient client(port);
      for (int i = 0; i < 60; ++i) {
        // The pattern index differs for every client and request, so a reply sent to the wrong
        // client shows in its bytes. Client 2, request 5 uses index 2005 and 65 bytes; request 0
        // has an empty payload and must be answered as well.
        const Bytes payload = dstest::patternFrame(static_cast<std::size_t>(c * 1000 + i),
                                                   static_cast<std::size_t>(i * 13));
        if (!client.send(dstest::request(static_cast<std::uint16_t>(i), payload).encode())) return;
        const auto header = client.read(16);
        if (!header) return;
        const auto reply = dstest::Record::decodeHeader(*header);
        const auto body = client.read(static_cast<std::size_t>(reply.length));
        if (reply.id == i && body && *body == payload) ++good;
      }
      if (c % 2 == 0) client.abort();  // some leave abruptly, racing their removal
    });
  for (std::thread& t : clients) t.join();
  running = false;
  replacer.join();
  // A client that loses its connection returns early, so its remaining requests are missing from
  // the 360 expected here.
  EXPECT_EQ(good, 6 * 60);
  EXPECT_EQ(mismatches, 0) << "a callback saw another host's user pointer";
  EXPECT_TRUE(dstest::waitUntil([&] { return pipe.connectionCount() == 0; }));
  pipe.stop_server();
  bds::setCommandCallback(nullptr, nullptr);
}

TEST(Hammer, CommandConnectionsCrowdPastTheCapWhileIdleOnesAreClosed) {
  // Stands in for real time and is read through a reference by the idle rule's clock, so it is
  // declared before the pipe and outlives it.
  std::atomic<std::int64_t> seconds{0};
  bds::IdleRule idle;
  idle.clock = [&] {
    return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds.load()));
  };
  idle.limit = std::chrono::seconds(10);
  bds::ServerCmdSocket pipe;
  pipe.setIdleRule(idle);
  ASSERT_TRUE(pipe.start_server("127.0.0.1", 0));
  const int port = pipe.boundPort();
  bds::setCommandCallback(&hostA, &echoA);
  std::atomic<bool> running{true};
  std::thread clock([&] {
    while (running) {
      pipe.connectionCount();
      seconds.fetch_add(1);  // everyone idle long enough is closed now and then
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> crowd;
  for (int c = 0; c < 8; ++c)
    crowd.emplace_back([&] {
      std::vector<std::unique_ptr<LoopbackClient>> held;
      // All twelve connections are opened before the first request, so the eight threads can hold
      // up to 96 at once.
      for (int i = 0; i < 12; ++i) held.push_back(std::make_unique<LoopbackClient>(port));
      for (auto& client : held) {
        // Answered, or closed at once as one over the cap, or closed as idle.
        if (client->send(dstest::request(1, {}).encode())) client->read(16, 5.0);
      }
    });
  for (std::thread& t : crowd) t.join();
  running = false;
  clock.join();
  // The clock stands still by now, so the count has to reach zero because the clients have gone,
  // not because more idle time passes.
  EXPECT_TRUE(dstest::waitUntil([&] { return pipe.connectionCount() == 0; }));
  pipe.stop_server();
  bds::setCommandCallback(nullptr, nullptr);
}

TEST(Hammer, PipesStopAndStartUnderTraffic) {
  bds::ServerTcpSocket data;
  bds::ServerCmdSocket command;
  ASSERT_TRUE(data.start_server("127.0.0.1", 0));
  ASSERT_TRUE(command.start_server("127.0.0.1", 0));
  // The ports are kept because the restarts bind the same ones again; with port 0 the visitors
  // would knock at an abandoned address.
  const int dataPort = data.boundPort();
  const int commandPort = command.boundPort();
  std::atomic<bool> running{true};
  std::vector<std::thread> visitors;
  for (const int port : {dataPort, commandPort})
    for (int v = 0; v < 2; ++v)
      visitors.emplace_back([&, port] {
        // Visitors ignore failed connects and sends, as they may arrive while a pipe is down. The
        // port is captured by value because the loop variable is gone before the thread ends.
        while (running) {
          LoopbackClient client(port);
          client.send(dstest::request(1, dstest::textBytes("visit")).encode());
          client.readable(0.002);
        }
      });
  // The host pushes between restarts, never during one.
  const Bytes frame(300, 1);
  for (int round = 0; round < 15; ++round) {
    for (int i = 0; i < 50; ++i) data.push_data(frame.data(), static_cast<int>(frame.size()));
    data.stop_server();
    command.stop_server();
    ASSERT_TRUE(data.start_server("127.0.0.1", dataPort)) << data.failureText();
    ASSERT_TRUE(command.start_server("127.0.0.1", commandPort)) << command.failureText();
  }
  running = false;
  for (std::thread& t : visitors) t.join();
  data.stop_server();
  command.stop_server();
}

}  // namespace
