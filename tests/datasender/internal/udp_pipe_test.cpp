/*
 * Checks the UDP pipe against real sockets on the loop-back interface. Frames pushed into the pipe
 * wait in it until they are sent, one datagram for each frame and listed target, and holdSending
 * keeps them waiting so that a test can change the target list or stop the pipe first. The list is
 * kept apart from the running server: it survives a stop and a new start. Receivers wait with a
 * time limit, so a lost datagram fails a test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "datasender/support/loopback.h"
#include "pipes/server_udp_socket.h"

namespace {

using dstest::Bytes;
using dstest::UdpReceiver;

class UdpPipe : public testing::Test {
 protected:
  // Port 0 leaves the choice to the system, so tests running side by side do not collide.
  void SetUp() override { ASSERT_TRUE(pipe_.start_server("127.0.0.1", 0)) << pipe_.failureText(); }
  void push(const Bytes& frame) {
    pipe_.push_data(dstest::bytesOf(frame), static_cast<int>(frame.size()));
  }

  bds::ServerUdpSocket pipe_;
};

TEST_F(UdpPipe, EachTargetGetsOneDatagramPerFrameInOrder) {
  UdpReceiver first;
  UdpReceiver second;
  ASSERT_TRUE(pipe_.add_client("127.0.0.1", first.port()));
  ASSERT_TRUE(pipe_.add_client("127.0.0.1", second.port()));
  std::vector<Bytes> frames;
  // The sizes run from 0 to below 9000 in no simple order: frame 0 is an empty datagram, frame 17
  // has 8891 bytes and frame 18 has 9414 - 9000 = 414.
  for (std::size_t i = 0; i < 60; ++i) frames.push_back(dstest::patternFrame(i, (i * 523) % 9000));
  // In groups that the receivers' buffers hold, as a datagram that finds no room is lost.
  constexpr std::size_t kGroup = 5;
  // The 60 frames divide evenly into groups of 5, so the inner loops stay inside the vector. Both
  // receivers are emptied before the next group is pushed.
  for (std::size_t group = 0; group < frames.size(); group += kGroup) {
    for (std::size_t i = group; i < group + kGroup; ++i) push(frames[i]);
    for (UdpReceiver* receiver : {&first, &second})
      for (std::size_t i = group; i < group + kGroup; ++i) {
        const auto datagram = receiver->receive();
        ASSERT_TRUE(datagram) << "frame " << i;
        EXPECT_EQ(*datagram, frames[i]) << "frame " << i;
      }
  }
}

// One socket on every loop-back address of a port, telling which address each datagram was sent
// to: two targets that differ only in their loop-back address land here in the order they went.
class AddressedReceiver {
 public:
  AddressedReceiver() {
    // IP_PKTINFO makes the system attach the destination address to each datagram. It is set
    // before the bind, so no datagram can arrive without it.
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // A receive gives up after 20 seconds.
    const timeval patience{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  }
  ~AddressedReceiver() { ::close(fd_); }
  int port() const { return port_; }

  // The next datagram with the address it was sent to; an empty address when none came.
  std::pair<std::string, Bytes> receive() {
    // An IPv4 datagram carries less than 65536 bytes, so nothing is cut off.
    Bytes bytes(65536);
    iovec piece{bytes.data(), bytes.size()};
    // The CMSG macros read cmsghdr structures straight out of this buffer, so it needs their
    // alignment.
    alignas(cmsghdr) char control[256];
    msghdr message{};
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd_, &message, 0);
    if (n < 0) return {};
    bytes.resize(static_cast<std::size_t>(n));
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
      in_pktinfo info;
      // Copied out because the data behind a control header need not be aligned for in_pktinfo.
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
      return {text, bytes};
    }
    // The "?" tells a datagram that came without its address from no datagram at all.
    return {"?", bytes};
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(UdpPipe, TargetsAreServedInListOrderFrameByFrame) {
  AddressedReceiver receiver;
  // The higher address is added first, so an implementation that sorted its targets would fail
  // here.
  ASSERT_TRUE(pipe_.add_client("127.0.0.2", receiver.port()));
  ASSERT_TRUE(pipe_.add_client("127.0.0.1", receiver.port()));
  pipe_.holdSending(true);  // all three go out in one wake
  for (std::size_t i = 0; i < 3; ++i) push(dstest::patternFrame(i, 30));
  pipe_.holdSending(false);
  for (std::size_t i = 0; i < 3; ++i)
    for (const char* target : {"127.0.0.2", "127.0.0.1"}) {
      const auto [address, bytes] = receiver.receive();
      EXPECT_EQ(address, target) << "frame " << i;
      EXPECT_EQ(bytes, dstest::patternFrame(i, 30)) << "frame " << i;
    }
}

TEST_F(UdpPipe, ATargetIsAddedOnceAndRemovedOnce) {
  // No receiver is needed on these ports, as the test only edits the list and pushes no frame.
  EXPECT_TRUE(pipe_.add_client("127.0.0.1", 40001));
  EXPECT_FALSE(pipe_.add_client("127.0.0.1", 40001)) << "already listed";
  EXPECT_TRUE(pipe_.add_client("127.0.0.1", 40002)) << "another port is another target";
  EXPECT_EQ(pipe_.targetCount(), 2u);
  EXPECT_TRUE(pipe_.remove_client("127.0.0.1", 40001));
  EXPECT_FALSE(pipe_.remove_client("127.0.0.1", 40001)) << "no longer listed";
  EXPECT_FALSE(pipe_.remove_client("127.0.0.2", 40002)) << "never listed";
  EXPECT_EQ(pipe_.targetCount(), 1u);
  EXPECT_TRUE(pipe_.add_client("127.0.0.1", 40001)) << "the lock was left free";
}

TEST_F(UdpPipe, AddressesThatDoNotParseAreRefused) {
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // compile in this loop.
  for (const char* address : {static_cast<const char*>(nullptr), "", "localhost", "1.2.3",
                              "1.2.3.4.5", "256.1.1.1", "127.0.0.1 ", "::1"}) {
    EXPECT_FALSE(pipe_.add_client(address, 40001)) << (address ? address : "null");
    EXPECT_FALSE(pipe_.remove_client(address, 40001)) << (address ? address : "null");
  }
  EXPECT_EQ(pipe_.targetCount(), 0u);
}

// The targets are looked up when a frame is sent, not when it is pushed, so the late target also
// gets the five frames that were already waiting.
TEST_F(UdpPipe, ATargetAddedWhileFramesWaitGetsTheFramesSentAfterIt) {
  UdpReceiver early;
  UdpReceiver late;
  ASSERT_TRUE(pipe_.add_client("127.0.0.1", early.port()));
  pipe_.holdSending(true);
  for (std::size_t i = 0; i < 5; ++i) push(dstest::patternFrame(i, 20));
  ASSERT_TRUE(pipe_.add_client("127.0.0.1", late.port()));
  pipe_.holdSending(false);
  for (UdpReceiver* receiver : {&early, &late})
    for (std::size_t i = 0; i < 5; ++i) {
      const auto datagram = receiver->receive();
      ASSERT_TRUE(datagram);
      EXPECT_EQ(*datagram, dstest::patternFrame(i, 20));
    }
}

TEST_F(UdpPipe, ARemovedTargetGetsNothingMore) {
  UdpReceiver kept;
  UdpReceiver removed;
  ASSERT_TRUE(pipe_.add_client("127.0.0.1", kept.port()));
  ASSERT_TRUE(pipe_.add_client("127.0.0.1", removed.port()));
  pipe_.holdSending(true);
  push(dstest::textBytes("both"));
  pipe_.holdSending(false);
  // Both receivers must have the first frame before the removal, or it could still be waiting and
  // miss the removed target.
  ASSERT_TRUE(kept.receive());
  ASSERT_TRUE(removed.receive());
  ASSERT_TRUE(pipe_.remove_client("127.0.0.1", removed.port()));
  push(dstest::textBytes("kept only"));
  // Waiting here makes sure the frame has been sent before the target returns to the list. Were it
  // still queued, the target added again would get it too.
  ASSERT_EQ(kept.receive(), dstest::textBytes("kept only"));
  ASSERT_TRUE(pipe_.add_client("127.0.0.1", removed.port()));
  push(dstest::textBytes("both again"));
  // Datagrams queue up in the receiver's socket, so a stray "kept only" would be read here first
  // and fail the comparison.
  EXPECT_EQ(removed.receive(), dstest::textBytes("both again"))
      << "nothing was sent to the target while it was out of the list";
}

TEST_F(UdpPipe, AFailingTargetDoesNotStopTheOthers) {
  UdpReceiver receiver;
  int gonePort = 0;
  {
    UdpReceiver gone;  // closed at once: sends to it are refused
    gonePort = gone.port();
  }
  // The closed port is listed first, so each frame is tried there before it goes to the live
  // receiver.
  ASSERT_TRUE(pipe_.add_client("127.0.0.1", gonePort));
  ASSERT_TRUE(pipe_.add_client("127.0.0.1", receiver.port()));
  for (std::size_t i = 0; i < 10; ++i) push(dstest::patternFrame(i, 100));
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(receiver.receive(), dstest::patternFrame(i, 100));
}

TEST_F(UdpPipe, TwoPipesShareAPort) {
  // Two UDP sockets can be bound to the same address and port only when both of them allow it, so
  // this checks the options set on both pipes.
  bds::ServerUdpSocket other;
  EXPECT_TRUE(other.start_server("127.0.0.1", static_cast<std::uint16_t>(pipe_.boundPort())))
      << other.failureText();
}

TEST_F(UdpPipe, TargetsOutliveARestart) {
  UdpReceiver receiver;
  ASSERT_TRUE(pipe_.add_client("127.0.0.1", receiver.port()));
  // The hold keeps the frame queued until the stop discards it. Releasing the hold only after the
  // stop leaves it no chance to go out.
  pipe_.holdSending(true);
  push(dstest::textBytes("dropped by the stop"));
  pipe_.stop_server();
  pipe_.holdSending(false);
  // The target is not added again, and the pipe may get another port of its own, which does not
  // matter to the receiver.
  ASSERT_TRUE(pipe_.start_server("127.0.0.1", 0));
  push(dstest::textBytes("after"));
  EXPECT_EQ(receiver.receive(), dstest::textBytes("after"));
}

TEST(UdpPipeStart, ATakenPortFailsWithItsText) {
  // A socket bound without address reuse keeps the port to itself.
  const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size);
  const int port = ntohs(address.sin_port);
  bds::ServerUdpSocket pipe;
  EXPECT_FALSE(pipe.start_server("127.0.0.1", static_cast<std::uint16_t>(port)));
  EXPECT_EQ(pipe.failureText(), "Server bind port : " + std::to_string(port) + " failed!");
  ::close(holder);
}

}  // namespace
