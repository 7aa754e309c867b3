/*
 * Checks which dotted IPv4 texts count as a usable local address, and how one is picked from a
 * list of candidates. The choice applies the same acceptance rules in list order and falls back to
 * loop-back, an address those rules refuse. The last test runs the real look-up on the machine at
 * hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/local_address.h"

namespace {

// One text and the verdict expected for it; the text is also printed when the check fails.
struct AddressCase {
  const char* text;
  bool accepted;
};

class LocalAddressText : public testing::TestWithParam<AddressCase> {};

TEST_P(LocalAddressText, FollowsTheAcceptanceRules) {
  EXPECT_EQ(bds::isAcceptedLocalAddress(GetParam().text), GetParam().accepted) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalAddressText,
                         testing::Values(AddressCase{"192.168.1.20", true},
                                         AddressCase{"10.0.0.1", true},
                                         AddressCase{"255.255.255.255", true},
                                         AddressCase{"1.2.3.4", true},
                                         AddressCase{"127.0.0.1", false},   // loop-back
                                         AddressCase{"127.1.2.3", false},   // any loop-back
                                         AddressCase{"0.1.2.3", false},     // first group 0
                                         AddressCase{"00.1.2.3", false},    // still 0
                                         AddressCase{"256.1.2.3", false},   // group too large
                                         AddressCase{"1.2.3.256", false},   // last group too large
                                         AddressCase{"1.2.3", false},       // a group missing
                                         AddressCase{"1.2.3.4.5", false},   // a group too many
                                         AddressCase{"1..3.4", false},      // empty group
                                         AddressCase{"1.2.3.", false},      // empty last group
                                         AddressCase{".1.2.3", false},      // empty first group
                                         AddressCase{"1000.2.3.4", false},  // four digits
                                         AddressCase{"192.168.100.100x", false},  // not a digit
                                         AddressCase{"1.2.3.-4", false},          // sign
                                         AddressCase{"192.168.100.1000", false},  // 16 characters
                                         AddressCase{"", false}));

TEST(LocalAddress, FirstAcceptedCandidateWins) {
  // The first two candidates are refused, one as loop-back and one for its first group of 0. The
  // fourth would pass too, but the third comes before it.
  EXPECT_EQ(bds::chooseLocalAddress({"127.0.1.1", "0.0.0.0", "172.16.4.2", "10.1.1.1"}),
            "172.16.4.2");
}

TEST(LocalAddress, LoopBackWhenNothingIsAccepted) {
  // An empty list and a list of refused candidates give the same fallback, so a caller gets an
  // address text in both cases.
  EXPECT_EQ(bds::chooseLocalAddress({}), "127.0.0.1");
  EXPECT_EQ(bds::chooseLocalAddress({"127.0.1.1", "0.0.0.0"}), "127.0.0.1");
}

TEST(LocalAddress, LookUpGivesAnAcceptedAddressOrLoopBack) {
  // The result depends on the network set-up of the machine, so the test accepts either outcome
  // and not one fixed address.
  const std::string text = bds::lookUpLocalAddress();
  EXPECT_TRUE(text == "127.0.0.1" || bds::isAcceptedLocalAddress(text)) << text;
}

}  // namespace
