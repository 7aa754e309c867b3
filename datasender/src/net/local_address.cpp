/*
 * Picks the address text a pipe records: the host name is resolved, the results become dotted text
 * and the first that passes the check wins. A failed lookup goes through the same choice with no
 * candidates, which gives the loopback address.
 */
#include "net/local_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bds {

bool isAcceptedLocalAddress(const std::string& text) {
  if (text.empty() || text.size() > 15) return false;
  int groups[4] = {};
  int group = 0;
  int digits = 0;
  for (const char c : text) {
    if (c == '.') {
      // Rejects an empty group, as in "1..2", and a fourth dot before group could index past the
      // array.
      if (digits == 0 || ++group > 3) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      // Three digits keep a group at 999 or less, so the sum cannot overflow before the range
      // check.
      if (++digits > 3) return false;
      groups[group] = groups[group] * 10 + (c - '0');
    } else {
      return false;
    }
  }
  if (group != 3 || digits == 0) return false;
  for (const int value : groups)
    if (value > 255) return false;
  return groups[0] != 0 && groups[0] != 127;
}

std::string chooseLocalAddress(const std::vector<std::string>& candidates) {
  for (const std::string& text : candidates)
    if (isAcceptedLocalAddress(text)) return text;
  return "127.0.0.1";
}

std::string lookUpLocalAddress() {
  // The zeroed buffer and the byte held back keep the name terminated even if it is cut short.
  char name[260] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return chooseLocalAddress({});
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0) return chooseLocalAddress({});
  std::vector<std::string> texts;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    // The cast holds because the hints ask for IPv4 results only.
    const auto* address = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
      texts.emplace_back(text);
  }
  ::freeaddrinfo(found);
  return chooseLocalAddress(texts);
}

}  // namespace bds
