/*
 * Runs the command pipe's server socket in this process against loop-back clients and checks what
 * it answers, when it closes a connection and how it stops. A test registers answer() together
 * with a Host, whose fields tell the callback what to do and record what it saw. A record goes
 * from a client through the pipe to answer(), which edits it in place, and readReply() takes the
 * result from the same connection. The registration is global and not part of a pipe, so it has to
 * be cleared before the Host it points to is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "datasender/support/loopback.h"
#include "pipes/command_callback.h"
#include "pipes/server_cmd_socket.h"

namespace {

using dstest::Bytes;
using dstest::LoopbackClient;
using dstest::Record;

// What the registered callback does with a record.
enum class Answer { kNoCallback, kEcho, kRefuse, kPong, kLength, kThrow };

// Shared by the test and the threads that run the callback. The atomics may be read while the
// callback writes them; answer and length are plain fields, so a test sets them only while no
// record is being handled. sawConnection starts true and falls on a null connection, so it also
// holds when the callback was never called.
struct Host {
  Answer answer = Answer::kEcho;
  std::int32_t length = 0;  // for kLength
  std::atomic<int> calls{0};
  std::atomic<bool> sawConnection{true};
};

// Edits the record in place: the length is the int32 at byte 6 and the payload starts at byte 16.
// After true the pipe sends what stands there, if the length is in range; after false the client
// gets its header back with length 0.
bool answer(void* user, void* connection, void* recordBytes) {
  auto& host = *static_cast<Host*>(user);
  auto* record = static_cast<std::uint8_t*>(recordBytes);
  ++host.calls;
  if (connection == nullptr) host.sawConnection = false;
  switch (host.answer) {
    case Answer::kNoCallback:
    case Answer::kEcho:
      return true;  // the request's length and payload stand as the reply
    case Answer::kRefuse:
      return false;
    case Answer::kPong: {
      std::memcpy(record + 16, "pong", 4);
      const std::int32_t four = 4;
      std::memcpy(record + 6, &four, 4);
      return true;
    }
    case Answer::kLength:
      std::memcpy(record + 6, &host.length, 4);
      return true;
    case Answer::kThrow:
      // The exception leaves the callback on the pipe's side. The table expects an empty reply for
      // it and a connection that goes on serving.
      throw std::runtime_error("host failure");
  }
  return false;
}

class CommandPipe : public testing::Test {
 protected:
  void SetUp() override {
    // Port 0 leaves the choice to the system, so the real port is asked for afterwards.
    ASSERT_TRUE(pipe_.start_server("127.0.0.1", 0)) << pipe_.failureText();
    port_ = pipe_.boundPort();
  }
  void TearDown() override {
    // The pipe is stopped before the callback is taken away, and the Host that the callback uses
    // is destroyed only after both.
    pipe_.stop_server();
    bds::setCommandCallback(nullptr, nullptr);
  }
  void use(Answer how, std::int32_t length = 0) {
    host_.answer = how;
    host_.length = length;
    if (how == Answer::kNoCallback) {
      // The user pointer is registered with a null function, so the pipe has nothing to call and
      // host_.calls must stay 0.
      bds::setCommandCallback(&host_, nullptr);
    } else {
      bds::setCommandCallback(&host_, &answer);
    }
  }

  // Declared before pipe_ and therefore destroyed after it.
  Host host_;
  bds::ServerCmdSocket pipe_;
  int port_ = 0;
};

// The reply as a record: header fields and payload; nothing when the connection closed first.
std::optional<Record> readReply(LoopbackClient& client) {
  const auto header = client.read(16);
  if (!header) return std::nullopt;
  Record reply = Record::decodeHeader(*header);
  // A length outside 0 to 100000 is handed back with no payload read, so the test fails on the
  // header and does not wait for bytes that may never come.
  if (reply.length < 0 || reply.length > 100000) return reply;
  const auto payload = client.read(static_cast<std::size_t>(reply.length));
  if (!payload) return std::nullopt;
  reply.payload = *payload;
  return reply;
}

// Sets the second byte of each mark, where 0xAA and 0xBB are the right values: withMarks(r, 0xAB,
// 0xBB) spoils the head mark and leaves the tail mark good.
Record withMarks(Record r, std::uint8_t head1, std::uint8_t tail1) {
  r.head[1] = head1;
  r.tail[1] = tail1;
  return r;
}

// Changes the announced length but not the payload, so a header can promise bytes that are not
// sent: 50 on an empty request leaves the pipe waiting for 50.
Record withLength(Record r, std::int32_t length) {
  r.length = length;
  return r;
}

// One row of the table. In replyPayload an empty Bytes and nullopt differ: the first expects a
// header with length 0 and an open connection, the second a connection closed without a reply.
struct CommandCase {
  const char* name;
  Answer answer;
  // Written into the record by Answer::kLength only; the other rows leave it 0.
  std::int32_t callbackLength;
  Record request;
  bool byteAtATime;
  // The reply's length and payload; no reply means the pipe closed the connection.
  std::optional<Bytes> replyPayload;
  bool callbackCalled;
};

const Bytes kHello = dstest::textBytes("hello");
// As long as a payload may be; 100001 is the first length refused, both in a request and from the
// callback.
const Bytes kLargest(100000, 0x5A);

std::vector<CommandCase> commandCases() {
  using dstest::request;
  // Only a request length out of range closes the connection, since the pipe then cannot tell
  // where the next record starts. A wrong mark, a missing callback or a bad answer costs just the
  // payload. The row with the largest callback length sends a full payload, because kLength writes
  // the length alone and the bytes behind it must already be known.
  return {
      {"no callback", Answer::kNoCallback, 0, request(7, kHello), false, Bytes{}, false},
      {"echo", Answer::kEcho, 0, request(7, kHello), false, kHello, true},
      {"header a byte at a time", Answer::kEcho, 0, request(7, kHello), true, kHello, true},
      {"length 0 reaches the callback", Answer::kPong, 0, request(1003, {}), false,
       dstest::textBytes("pong"), true},
      {"length 100000", Answer::kEcho, 0, request(9, kLargest), false, kLargest, true},
      {"length 100001 closes", Answer::kEcho, 0, withLength(request(9, {}), 100001), false,
       std::nullopt, false},
      {"length -1 closes", Answer::kEcho, 0, withLength(request(9, {}), -1), false, std::nullopt,
       false},
      {"wrong head mark", Answer::kEcho, 0, withMarks(request(7, kHello), 0xAB, 0xBB), false,
       Bytes{}, false},
      {"wrong tail mark", Answer::kEcho, 0, withMarks(request(7, kHello), 0xAA, 0xBC), false,
       Bytes{}, false},
      {"callback refuses", Answer::kRefuse, 0, request(7, kHello), false, Bytes{}, true},
      {"callback length negative", Answer::kLength, -5, request(7, kHello), false, Bytes{}, true},
      {"callback length too large", Answer::kLength, 100001, request(7, kHello), false, Bytes{},
       true},
      {"callback length largest", Answer::kLength, 100000, request(7, kLargest), false, kLargest,
       true},
      {"callback throws", Answer::kThrow, 0, request(7, kHello), false, Bytes{}, true},
  };
}

// Joins the fixture with a table row, so each row runs with a pipe and a Host of its own.
class CommandRecords : public CommandPipe, public testing::WithParamInterface<CommandCase> {};

TEST_P(CommandRecords, AreAnsweredAsTheTableSays) {
  const CommandCase& c = GetParam();
  use(c.answer, c.callbackLength);
  LoopbackClient client(port_);
  const Bytes bytes = c.request.encode();
  if (c.byteAtATime) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      ASSERT_TRUE(client.send(Bytes{bytes[i]}));
      // Yielding between the 16 header bytes makes it likelier that the pipe receives the header
      // in pieces; the payload bytes follow without it.
      if (i < 16) std::this_thread::yield();
    }
  } else {
    ASSERT_TRUE(client.send(bytes));
  }
  const std::optional<Record> reply = readReply(client);
  // Checked after readReply(), because the callback has had its turn only once the pipe has
  // answered or closed the connection.
  EXPECT_EQ(host_.calls > 0, c.callbackCalled);
  EXPECT_TRUE(host_.sawConnection);
  if (!c.replyPayload) {
    EXPECT_FALSE(reply) << "the connection is closed without a reply";
    Bytes rest;
    EXPECT_TRUE(client.readToEnd(rest));
    EXPECT_TRUE(rest.empty());
    return;
  }
  ASSERT_TRUE(reply);
  // The header comes back as the request's, but for the length.
  Record expected = c.request;
  // Taken from the table's payload and not from what the callback wrote: where it wrote -5, the
  // client must still read 0.
  expected.length = static_cast<std::int32_t>(c.replyPayload->size());
  expected.payload = *c.replyPayload;
  EXPECT_EQ(reply->encode(), expected.encode());

  // The connection stays open for the next record.
  use(Answer::kPong);
  ASSERT_TRUE(client.send(dstest::request(8, {}).encode()));
  const std::optional<Record> next = readReply(client);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->payload, dstest::textBytes("pong"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandRecords, testing::ValuesIn(commandCases()),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "length
                           // -1 closes" becomes "length__1_closes". Rows need names that still
                           // differ after this.
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_F(CommandPipe, RecordsInARowAreAnsweredInOrder) {
  use(Answer::kEcho);
  LoopbackClient client(port_);
  Bytes burst;
  for (int i = 0; i < 20; ++i) {
    const Bytes record =
        dstest::request(static_cast<std::uint16_t>(i), dstest::patternFrame(i, 10 * i)).encode();
    burst.insert(burst.end(), record.begin(), record.end());
  }
  // All twenty records go out in one send, so the pipe has to find the end of each from its
  // length; the ids 0 to 19 then show the order of the replies.
  ASSERT_TRUE(client.send(burst));
  for (int i = 0; i < 20; ++i) {
    const auto reply = readReply(client);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->id, i);
    EXPECT_EQ(reply->payload, dstest::patternFrame(static_cast<std::size_t>(i), 10 * i));
  }
}

TEST_F(CommandPipe, TwoClientsAreServedIndependently) {
  use(Answer::kEcho);
  LoopbackClient waiting(port_);
  LoopbackClient other(port_);
  // The first sends half a header and stays silent; the second is answered meanwhile.
  const Bytes first = dstest::request(1, kHello).encode();
  // Ten bytes end with the length field, bytes 6 to 9, so the pipe knows the length but still
  // lacks six bytes of the header.
  ASSERT_TRUE(waiting.send(Bytes(first.begin(), first.begin() + 10)));
  ASSERT_TRUE(other.send(dstest::request(2, dstest::textBytes("other")).encode()));
  const auto otherReply = readReply(other);
  ASSERT_TRUE(otherReply);
  EXPECT_EQ(otherReply->payload, dstest::textBytes("other"));
  ASSERT_TRUE(waiting.send(Bytes(first.begin() + 10, first.end())));
  const auto waitingReply = readReply(waiting);
  ASSERT_TRUE(waitingReply);
  EXPECT_EQ(waitingReply->payload, kHello);
}

TEST_F(CommandPipe, AClientThatLeavesIsRemoved) {
  LoopbackClient staying(port_);
  {
    LoopbackClient leaving(port_);
    // Both connections must be counted before one leaves; otherwise the wait for 1 below could be
    // met before the second was accepted.
    ASSERT_TRUE(dstest::waitUntil([&] { return pipe_.connectionCount() == 2; }));
  }
  EXPECT_TRUE(dstest::waitUntil([&] { return pipe_.connectionCount() == 1; }));
  use(Answer::kPong);
  ASSERT_TRUE(staying.send(dstest::request(1, {}).encode()));
  const auto reply = readReply(staying);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payload, dstest::textBytes("pong"));
}

TEST_F(CommandPipe, AConnectionDroppedForABadLengthIsRemoved) {
  LoopbackClient client(port_);
  ASSERT_TRUE(client.send(withLength(dstest::request(1, {}), 100001).encode()));
  Bytes rest;
  ASSERT_TRUE(client.readToEnd(rest));
  // The client can see the close before the pipe has taken the connection off its count, so the
  // count is waited for.
  EXPECT_TRUE(dstest::waitUntil([&] { return pipe_.connectionCount() == 0; }));
}

TEST_F(CommandPipe, ANewCallbackServesTheNextRecord) {
  use(Answer::kEcho);
  LoopbackClient client(port_);
  ASSERT_TRUE(client.send(dstest::request(1, kHello).encode()));
  ASSERT_EQ(readReply(client).value().payload, kHello);
  use(Answer::kPong);
  ASSERT_TRUE(client.send(dstest::request(1, kHello).encode()));
  EXPECT_EQ(readReply(client).value().payload, dstest::textBytes("pong"));
}

TEST_F(CommandPipe, StopEndsSilentConnectionsAndThePortServesAgain) {
  const int threadsBefore = dstest::threadCount();  // the accept thread counted
  LoopbackClient silentInPayload(port_);
  LoopbackClient silentInHeader(port_);
  LoopbackClient idle(port_);
  // Three kinds of silence: 50 payload bytes announced and none sent, 3 of the 16 header bytes
  // sent, and nothing sent at all.
  ASSERT_TRUE(silentInPayload.send(withLength(dstest::request(1, {}), 50).encode()));
  ASSERT_TRUE(silentInHeader.send(Bytes{0xFF, 0xAA, 0}));
  ASSERT_TRUE(dstest::waitUntil([&] { return pipe_.connectionCount() == 3; }));
  pipe_.stop_server();
  EXPECT_EQ(pipe_.connectionCount(), 0);
  // The accept thread was part of threadsBefore and ends with the stop, hence one fewer. The
  // connections' threads started later, so they must be gone as well.
  EXPECT_TRUE(dstest::waitUntil([&] { return dstest::threadCount() == threadsBefore - 1; }));
  Bytes rest;
  EXPECT_TRUE(idle.readToEnd(rest)) << "connections are closed";

  // The same object starts again on the port it had, which works only if the stop has released the
  // listener.
  ASSERT_TRUE(pipe_.start_server("127.0.0.1", port_)) << pipe_.failureText();
  use(Answer::kPong);
  LoopbackClient again(port_);
  ASSERT_TRUE(again.send(dstest::request(1, {}).encode()));
  const auto reply = readReply(again);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payload, dstest::textBytes("pong"));
}

// A peer may not take the pipe from every other: connections past the cap are closed at once,
// and a place that frees is taken again.
TEST_F(CommandPipe, ConnectionsOverTheCapAreClosedAtOnce) {
  use(Answer::kPong);
  std::vector<std::unique_ptr<LoopbackClient>> held;
  for (int i = 0; i < bds::ServerCmdSocket::kMaxConnections; ++i) {
    held.push_back(std::make_unique<LoopbackClient>(port_));
    ASSERT_TRUE(held.back()->connected());
  }
  // A client can be connected while it still waits in the system's queue, so the cap is known to
  // be reached only when the pipe's own count says so.
  ASSERT_TRUE(dstest::waitUntil(
      [&] { return pipe_.connectionCount() == bds::ServerCmdSocket::kMaxConnections; }));
  LoopbackClient over(port_);
  Bytes rest;
  EXPECT_TRUE(over.readToEnd(rest)) << "closed without a request";
  EXPECT_TRUE(rest.empty());
  EXPECT_EQ(pipe_.connectionCount(), bds::ServerCmdSocket::kMaxConnections);

  // The held ones are served; once one leaves, a newcomer is.
  ASSERT_TRUE(held.front()->send(dstest::request(1, {}).encode()));
  ASSERT_TRUE(readReply(*held.front()));
  held.pop_back();
  // The newcomer must not connect before the place is free, or it would be closed like the one
  // over the cap.
  ASSERT_TRUE(dstest::waitUntil(
      [&] { return pipe_.connectionCount() == bds::ServerCmdSocket::kMaxConnections - 1; }));
  LoopbackClient newcomer(port_);
  ASSERT_TRUE(newcomer.send(dstest::request(2, {}).encode()));
  const auto reply = readReply(newcomer);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payload, dstest::textBytes("pong"));
}

// A clock the test moves; the pipe looks at it each time a receive waits in vain. Bytes are
// counted once the pipe has taken their time.
struct ManualPipeClock {
  // Both fields are atomic because the pipe uses them on its own threads while the test sets the
  // one and reads the other.
  std::atomic<std::int64_t> seconds{0};
  std::atomic<std::uint64_t> received{0};
  // The rule keeps pointers into this object, so the clock has to outlive the pipe that gets the
  // rule.
  bds::IdleRule Rule(std::chrono::seconds limit) {
    bds::IdleRule rule;
    rule.clock = [this] {
      return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds.load()));
    };
    rule.limit = limit;
    rule.received = &received;
    return rule;
  }
};

TEST(CommandPipeIdle, ConnectionsIdlePastTheLimitAreClosedOthersStay) {
  ManualPipeClock clock;
  bds::ServerCmdSocket pipe;
  // Set before the start, so the rule is in place for the first connection.
  pipe.setIdleRule(clock.Rule(std::chrono::seconds(120)));
  ASSERT_TRUE(pipe.start_server("127.0.0.1", 0)) << pipe.failureText();
  Host host;
  bds::setCommandCallback(&host, &answer);
  LoopbackClient idle(pipe.boundPort());
  LoopbackClient halfHeader(pipe.boundPort());
  LoopbackClient busy(pipe.boundPort());
  ASSERT_TRUE(halfHeader.send(Bytes{0xFF, 0xAA, 0}));
  // Three counted bytes mean that halfHeader's time is fixed at 0 s. If the clock moved earlier,
  // those bytes could be dated later and the connection would not be over the limit.
  ASSERT_TRUE(dstest::waitUntil([&] { return clock.received.load() == 3; }));
  ASSERT_TRUE(dstest::waitUntil([&] { return pipe.connectionCount() == 3; }));

  // Within the limit nothing is closed; a request renews its connection's time.
  clock.seconds = 100;
  ASSERT_TRUE(busy.send(dstest::request(1, kHello).encode()));
  ASSERT_TRUE(readReply(busy));
  // With a limit of 120 s, busy was last heard at 100 s and has been idle for 100, so it stays;
  // the other two have been idle for 200 and are closed.
  clock.seconds = 200;
  Bytes rest;
  EXPECT_TRUE(idle.readToEnd(rest)) << "idle for 200 s";
  EXPECT_TRUE(halfHeader.readToEnd(rest)) << "half a header, then 200 s of nothing";
  EXPECT_TRUE(dstest::waitUntil([&] { return pipe.connectionCount() == 1; }));
  ASSERT_TRUE(busy.send(dstest::request(2, kHello).encode()));
  const auto reply = readReply(busy);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payload, kHello);
  // There is no fixture here, and host is destroyed before pipe, so the pipe is stopped and the
  // callback cleared by hand while host still exists.
  pipe.stop_server();
  bds::setCommandCallback(nullptr, nullptr);
}

}  // namespace
