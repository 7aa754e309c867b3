/* A C program built against the public header and linked with the shared library: one command
 * record answered by a callback, one frame through a TCP data pipe and one through a UDP data
 * pipe, all on loop-back ports found free at run time. Exits 0 when everything arrived. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "KinodeDataSender.h"

/* Failed checks so far. A failure is counted rather than ending the program, so the later parts
   still run, and main turns the count into the exit status. */
static int failures = 0;

static void check(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

/* Address and port are stored in network byte order. Port 0 makes bind choose a free port. */
static struct sockaddr_in loopback(int port) {
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons((uint16_t)port);
  return address;
}

/* A socket of the type with a ten-second receive time-out, bound to a port of the system's
 * choice when bind_it is set. */
static int open_socket(int type, int bind_it, int* port) {
  struct timeval patience = {10, 0};
  struct sockaddr_in address = loopback(0);
  socklen_t size = sizeof address;
  int fd = socket(AF_INET, type, 0);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  if (bind_it) {
    bind(fd, (struct sockaddr*)&address, sizeof address);
    /* The bind was to port 0, so the port really given has to be read back. */
    getsockname(fd, (struct sockaddr*)&address, &size);
    *port = ntohs(address.sin_port);
  }
  return fd;
}

/* The port is free again once the socket is closed, and another process may take it before the
   pipe does; create_on_free_port therefore tries several. */
static int free_port(void) {
  int port = 0;
  int fd = open_socket(SOCK_STREAM, 1, &port);
  close(fd);
  return port;
}

static int connect_to(int port) {
  int unused = 0;
  int fd = open_socket(SOCK_STREAM, 0, &unused);
  struct sockaddr_in address = loopback(port);
  if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

/* TCP may deliver a frame in pieces, so receives are added up until size is reached. Returns 0
   when the peer closes first, or when a receive fails or times out. */
static int read_exactly(int fd, unsigned char* buffer, size_t size) {
  size_t have = 0;
  while (have < size) {
    ssize_t got = recv(fd, buffer + have, size - have, 0);
    if (got <= 0) return 0;
    have += (size_t)got;
  }
  return 1;
}

/* Replaces the payload by its sum in one byte. For 1, 2, 3 the sum 6 goes to byte 16, the first
   after the header, and the length at byte 6 changes from 3 to 1. The user pointer is the int that
   counts the calls. */
static bool answer_sum(void* user, void* connection, void* record) {
  unsigned char* bytes = (unsigned char*)record;
  int32_t length = 0;
  int32_t i;
  unsigned sum = 0;
  (void)connection;
  /* Byte 6 is not aligned for an int32_t, so the length is copied and not read through a cast
     pointer. */
  memcpy(&length, bytes + 6, 4);
  for (i = 0; i < length; ++i) sum += bytes[16 + i];
  bytes[16] = (unsigned char)sum;
  length = 1;
  memcpy(bytes + 6, &length, 4);
  ++*(int*)user;
  return true;
}

/* On success *port is the port the pipe serves; after 20 failed tries it holds the last one tried. */
static void* create_on_free_port(void* (*create)(int), int* port) {
  int attempt;
  for (attempt = 0; attempt < 20; ++attempt) {
    void* pipe;
    *port = free_port();
    pipe = create(*port);
    if (pipe != NULL) return pipe;
  }
  return NULL;
}

static void command_round_trip(void) {
  /* Bytes 4 and 5 are the id, low byte first, 6 to 9 the length 3, and the payload 1, 2, 3 starts
     at byte 16, which makes 19 bytes in all. */
  static const unsigned char request[] = {0xFF, 0xAA, 0, 0, 0xE9, 0x03, 3, 0, 0, 0,
                                          0,    0,    0, 0, 0xFF, 0xBB, 1, 2, 3};
  unsigned char reply[17];
  int calls = 0;
  int port = 0;
  int fd;
  BDSRegisterCmdCallback(&calls, answer_sum);
  check(create_on_free_port(BDSCreateCmdPipe, &port) != NULL, "command pipe created");
  fd = connect_to(port);
  check(fd >= 0, "connected to the command pipe");
  if (fd < 0) return;
  send(fd, request, sizeof request, MSG_NOSIGNAL);
  check(read_exactly(fd, reply, sizeof reply), "reply received");
  check(reply[4] == 0xE9 && reply[5] == 0x03, "command id echoed");
  check(reply[6] == 1 && reply[16] == 6, "reply payload is the sum");
  check(calls == 1, "callback called once");
  close(fd);
  /* The library holds the address of the local calls, which ends with this function, so the
     registration is dropped here. */
  BDSRegisterCmdCallback(NULL, NULL);
}

static void tcp_frame(void) {
  int port = 0;
  int fd;
  int attempt;
  unsigned char got[5];
  void* pipe = create_on_free_port(BDSCreateDataPipe, &port);
  check(pipe != NULL, "data pipe created");
  fd = connect_to(port);
  check(fd >= 0, "connected to the data pipe");
  if (fd < 0) return;
  /* Frames go only to accepted clients: resend until one arrives. */
  for (attempt = 0; attempt < 1000; ++attempt) {
    /* Ten milliseconds replace the ten seconds set by open_socket, so a round without a frame soon
       leads to the next send; 1000 rounds come to about ten seconds. */
    struct timeval brief = {0, 10000};
    BDSSendData(pipe, "frame", 5);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof brief);
    if (read_exactly(fd, got, sizeof got)) break;
  }
  check(memcmp(got, "frame", 5) == 0, "frame received over TCP");
  close(fd);
}

static void udp_frame(void) {
  int receiver_port = 0;
  int fd = open_socket(SOCK_DGRAM, 1, &receiver_port);
  /* Larger than the 8 bytes expected, so that a longer datagram shows in recv's result and is not
     cut to a matching 8. */
  unsigned char got[16];
  void* pipe = BDSCreateUDPDataPipe(0);
  check(pipe != NULL, "UDP pipe created");
  check(BDSAddUDPClient(pipe, "127.0.0.1", receiver_port) == 1, "target added");
  BDSSendData(pipe, "datagram", 8);
  check(recv(fd, got, sizeof got, 0) == 8 && memcmp(got, "datagram", 8) == 0,
        "frame received over UDP");
  check(BDSRemoveUDPClient(pipe, "127.0.0.1", receiver_port), "target removed");
  /* BDSClosePipeAll in main does not reach UDP pipes, so this one is closed by its handle. */
  BDSClosePipe(pipe);
  close(fd);
}

int main(void) {
  command_round_trip();
  tcp_frame();
  udp_frame();
  BDSClosePipeAll();
  if (failures == 0) printf("all arrived\n");
  return failures == 0 ? 0 : 1;
}
