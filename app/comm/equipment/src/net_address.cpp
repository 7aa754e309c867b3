/*
 * Parses "host:port" text and compares the result with this computer's own IPv4 addresses. Those
 * come from a provider callback when one is set, otherwise from the running network interfaces,
 * and both the availability check and the local address search get them through the same function.
 * The provider is shared by the whole process, so it is read and replaced only under its mutex.
 */
#include "tlcore/comm/equipment/net_address.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

std::vector<std::string> InterfaceAddresses() {
  std::vector<std::string> addresses;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    const auto flags = interface.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack))
      continue;
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
      if (entry.netmask().isNull() || entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
        continue;
      const std::string text = entry.ip().toString().toStdString();
      // An address found on two interfaces is listed once, at its first place.
      if (std::find(addresses.begin(), addresses.end(), text) == addresses.end())
        addresses.push_back(text);
    }
  }
  return addresses;
}

std::mutex providerMutex;  // guards provider
NetAddress::LocalAddressProvider provider;

}  // namespace

NetAddress::NetAddress(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return;
  address_ = text.substr(0, colon);
  // Reading stops at the first non-digit, and the cast keeps the low 16 bits.
  port_ = static_cast<std::uint16_t>(std::strtol(text.c_str() + colon + 1, nullptr, 10));
}

bool NetAddress::IsAvailable() const {
  if (address_ == "127.0.0.1") return false;
  const QHostAddress mine(QString::fromStdString(address_));
  for (const std::string& local : GetLocalIPv4Addresses())
    if (QHostAddress(QString::fromStdString(local)) == mine) return true;
  return false;
}

std::string NetAddress::ToString() const { return address_ + ":" + std::to_string(port_); }

std::uint64_t NetAddress::GetKey() const {
  bool ok = false;
  const QHostAddress host(QString::fromStdString(address_));
  const quint32 ipv4 = host.toIPv4Address(&ok);
  return (static_cast<std::uint64_t>(ok ? ipv4 : 0) << 32) | port_;
}

std::vector<std::string> NetAddress::GetLocalIPv4Addresses() {
  LocalAddressProvider current;
  {
    // Only the copy is made under the lock, so a provider may itself call SetLocalAddressProvider
    // without a deadlock.
    std::lock_guard<std::mutex> lock(providerMutex);
    current = provider;
  }
  return current ? current() : InterfaceAddresses();
}

bool NetAddress::FindLocalIPv4Address(NetAddress& address) {
  for (const std::string& local : GetLocalIPv4Addresses()) {
    if (local.rfind("127.", 0) == 0) continue;
    address.address_ = local;
    return true;
  }
  return false;
}

void NetAddress::SetLocalAddressProvider(LocalAddressProvider next) {
  std::lock_guard<std::mutex> lock(providerMutex);
  provider = std::move(next);
}
