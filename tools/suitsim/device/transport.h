// Where the device's bytes go: a pseudo-terminal that the device opens itself (its slave is the
// serial port the application opens), the simulator's stdin and stdout, one end of a local
// socket pair held by a test, or a UDP socket of a hub that streams over the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace suitsim {

class Transport {
 public:
  virtual ~Transport() = default;
  virtual int readFd() const = 0;
  virtual int writeFd() const = 0;
  // Bytes read; 0 when none are waiting; -1 when the host is gone.
  virtual long read(std::uint8_t* buffer, std::size_t size) = 0;
  // Bytes written, 0 when the host's side is full; -1 when the host is gone.
  virtual long write(const std::uint8_t* data, std::size_t size) = 0;
  // Whether a host is there: a pseudo-terminal has none while no process holds its slave.
  virtual bool hostPresent() { return true; }
  // Called when a host arrives, before anything is written.
  virtual void hostArrived() {}
  // True when the host's leaving ends the device (the end of stdin); a pseudo-terminal's host
  // may come back.
  virtual bool endsWithHost() const { return true; }
  // The slave's path for a pseudo-terminal, else a short description.
  virtual std::string name() const = 0;
};

// A new pseudo-terminal in raw mode; throws suitsim::Error when none can be had.
std::unique_ptr<Transport> openPseudoTerminal();
// Reads stdin, writes stdout (both made non-blocking).
std::unique_ptr<Transport> openStdio();
// A hub on the network: a UDP socket bound to the hub's address and port that sends every chunk
// as one datagram to the host at the same port, and takes the host's datagrams from any sender.
// When the host arrives it announces itself: "OK", the hub id (32 bits, little-endian), two type
// bytes, "HKC", CR LF; in two datagrams (10 bytes, then 3) when `splitAnnouncement` holds.
struct DatagramLink {
  std::string hubAddress = "127.0.0.3";
  std::string hostAddress = "127.0.0.2";
  std::uint16_t port = 7009;
  std::uint32_t hubId = 0;
  std::uint8_t typeBytes[2] = {0x01, 0x02};
  bool splitAnnouncement = false;
};
// Throws suitsim::Error when the socket cannot be bound.
std::unique_ptr<Transport> openDatagram(const DatagramLink& link);
// The 13-byte announcement of a hub.
std::vector<std::uint8_t> hubAnnouncement(std::uint32_t hubId, const std::uint8_t typeBytes[2]);

// A connected pair of local stream sockets: the device's end as a transport; the host's end in
// *hostFd, which the caller closes.
std::unique_ptr<Transport> openSocketPair(int* hostFd);

}  // namespace suitsim
