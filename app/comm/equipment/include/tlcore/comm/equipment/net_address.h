// An IPv4 endpoint of the hub link: the PC's own receiving address and port, a hub's address, or
// the host address a hub is told to send to. Also this computer's IPv4 addresses, read through a
// provider that tests replace.
#pragma once

#include <QMetaType>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class NetAddress {
 public:
  // This computer's usable IPv4 addresses, each once, in interface order.
  using LocalAddressProvider = std::function<std::vector<std::string>()>;

  NetAddress() = default;
  NetAddress(std::string address, std::uint16_t port) : address_(std::move(address)), port_(port) {}
  // "address:port"; the port read as strtol reads it and cut to 16 bits. Without a colon: empty.
  explicit NetAddress(const std::string& text);

  const std::string& GetAddress() const { return address_; }
  void SetAddress(std::string address) { address_ = std::move(address); }
  std::uint16_t GetPort() const { return port_; }
  void SetPort(std::uint16_t port) { port_ = port; }

  // No address text or port 0.
  bool IsEmpty() const { return address_.empty() || port_ == 0; }
  // One of this computer's addresses; 127.0.0.1 never is.
  bool IsAvailable() const;
  std::string ToString() const;
  // The IPv4 address in the upper 32 bits (0 when the text is none), the port in the lowest 16.
  std::uint64_t GetKey() const;

  bool operator!=(const NetAddress& other) const {
    return address_ != other.address_ || port_ != other.port_;
  }
  bool operator==(const NetAddress& other) const { return !(*this != other); }

  // Interfaces that are up and running and no loop-back, every IPv4 entry with a netmask.
  static std::vector<std::string> GetLocalIPv4Addresses();
  // Sets the address text to the first local address outside 127.0.0.0/8; false, unchanged,
  // when there is none. The port is never touched.
  static bool FindLocalIPv4Address(NetAddress& address);
  // Replaces where the local addresses come from; an empty provider restores Qt Network's
  // interface list. Set it before any thread reads the addresses.
  static void SetLocalAddressProvider(LocalAddressProvider provider);

 private:
  std::string address_;
  std::uint16_t port_ = 0;
};

Q_DECLARE_METATYPE(NetAddress)
