// The text of this host's IPv4 address that each pipe records when it starts, for diagnosis.
#pragma once

#include <string>
#include <vector>

namespace bds {

// Whether a dotted text is taken as the host's address: at most 15 characters, only digits and
// dots, four non-empty groups of at most three digits, each below 256, the first neither 0 nor
// 127.
bool isAcceptedLocalAddress(const std::string& text);

// The first accepted text of the candidates, in their order, or "127.0.0.1".
std::string chooseLocalAddress(const std::vector<std::string>& candidates);

// The host name resolved to its IPv4 addresses, chosen as above ("127.0.0.1" when the name does
// not resolve).
std::string lookUpLocalAddress();

}  // namespace bds
