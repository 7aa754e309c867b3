// The dispatcher's local-address rules while no thread runs, which is all the delivered start-up
// mode uses: the address in use, one that belongs to no interface, an empty one, and none to be
// had. The list of this computer's addresses comes from a provider the test sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tlcore/comm/network/udp_dispatcher.h"

namespace {

using tlcore::comm::internal::UdpDispatcher;

class AddressRules : public ::testing::Test {
 protected:
  void TearDown() override { NetAddress::SetLocalAddressProvider({}); }
  void Provide(std::vector<std::string> addresses) {
    NetAddress::SetLocalAddressProvider([addresses] { return addresses; });
  }
};

TEST_F(AddressRules, EachAddressGetsItsStatusAndTheAddressInUse) {
  struct Case {
    const char* what;
    std::vector<std::string> local;
    NetAddress before;  // set first, with the same provider
    NetAddress given;
    int status;
    bool result;
    NetAddress after;
  } const cases[] = {
      {"a local address", {"10.1.2.3"}, {}, {"10.1.2.3", 7100}, 1, true, {"10.1.2.3", 7100}},
      {"the address in use",
       {"10.1.2.3"},
       {"10.1.2.3", 7100},
       {"10.1.2.3", 7100},
       0,
       true,
       {"10.1.2.3", 7100}},
      {"the address in use, even once gone",
       {},
       {"10.1.2.3", 7100},
       {"10.1.2.3", 7100},
       0,
       true,
       {"10.1.2.3", 7100}},
      {"no interface's: the first local one",
       {"127.0.0.2", "10.1.2.3", "10.9.9.9"},
       {},
       {"192.0.2.7", 7100},
       1,
       true,
       {"10.1.2.3", 7100}},
      {"no interface's, none local", {"127.0.0.2"}, {}, {"192.0.2.7", 7100}, 3, false, {"", 7100}},
      {"empty text: filled in", {"10.1.2.3"}, {}, {"", 7100}, 2, true, {"10.1.2.3", 7100}},
      {"empty text, none local", {}, {}, {"", 7100}, 3, false, {"", 7100}},
      {"port 0 is empty", {"10.1.2.3"}, {}, {"10.1.2.3", 0}, 2, true, {"10.1.2.3", 0}},
      {"127.0.0.1 is never available",
       {"127.0.0.1", "10.1.2.3"},
       {},
       {"127.0.0.1", 7100},
       1,
       true,
       {"10.1.2.3", 7100}},
      {"loopback is listed but never chosen",
       {"127.0.0.2"},
       {},
       {"127.0.0.2", 7100},
       1,
       true,
       {"127.0.0.2", 7100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Provide(c.local);
    UdpDispatcher dispatcher;
    EXPECT_EQ(dispatcher.GetNetAddress(), NetAddress("", 7009));
    int status = -1;
    if (!c.before.GetAddress().empty()) {
      Provide({c.before.GetAddress()});
      dispatcher.SetNetAddress(c.before, &status);
      Provide(c.local);
    }
    EXPECT_EQ(dispatcher.SetNetAddress(c.given, &status), c.result);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(dispatcher.GetNetAddress(), c.after);
  }
}

}  // namespace
