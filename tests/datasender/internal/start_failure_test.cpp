/*
 * Checks that a pipe whose port is already taken reports the failed bind with the port number in
 * its text, and can be stopped or started again afterwards. The fixture holds a listening TCP
 * socket for the length of each test.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "pipes/server_cmd_socket.h"
#include "pipes/server_tcp_socket.h"

namespace {

// A port held by a listener of our own.
class TakenPort : public testing::Test {
 protected:
  // Port 0 lets the system choose a free port, and getsockname then tells which one it was.
  void SetUp() override {
    holder_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(holder_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder_, 1), 0);
    socklen_t size = sizeof address;
    ::getsockname(holder_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  void TearDown() override { ::close(holder_); }

  int holder_ = -1;
  int port_ = 0;
};

TEST_F(TakenPort, DataPipeFailsToStartWithTheBindText) {
  bds::ServerTcpSocket pipe;
  EXPECT_FALSE(pipe.start_server("127.0.0.1", port_));
  EXPECT_EQ(pipe.failureText(), "Server bind port : " + std::to_string(port_) + " failed!");
  // Stopping after a failed start must return normally and leave no clients.
  pipe.stop_server();
  EXPECT_EQ(pipe.clientCount(), 0);
}

TEST_F(TakenPort, CommandPipeFailsToStartWithTheBindText) {
  bds::ServerCmdSocket pipe;
  EXPECT_FALSE(pipe.start_server("127.0.0.1", port_));
  EXPECT_EQ(pipe.failureText(), "Server bind port : " + std::to_string(port_) + " failed!");
}

TEST_F(TakenPort, ThePipeStartsOnceThePortIsFree) {
  bds::ServerTcpSocket pipe;
  ASSERT_FALSE(pipe.start_server("127.0.0.1", port_));
  ::close(holder_);
  // The pipe may be given the same descriptor number, so TearDown must not close it a second time.
  holder_ = -1;
  EXPECT_TRUE(pipe.start_server("127.0.0.1", port_)) << pipe.failureText();
}

}  // namespace
