// The shipped library as a client sees it: this program links only libCkLib.so and includes only
// the public header, so every call here goes through the exported C interface.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CkLib.h"

namespace {

// Releasing before the init gives each test a fresh library even if something earlier in the
// process left it initialised. A test may release the library itself, so TearDown can run on one
// already released.
class ShippedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    CkLibRelease();
    CkLibInit();
  }
  void TearDown() override { CkLibRelease(); }
};

TEST_F(ShippedLibrary, ReportsTheVersionItWasBuiltAs) {
  const std::uint64_t v = CkGetLibVersion();
  EXPECT_EQ(v & 0xFFFF, std::uint64_t{TK_VERSION_MAJOR});
  EXPECT_EQ((v >> 16) & 0xFFFF, std::uint64_t{TK_VERSION_MINOR});
  EXPECT_EQ((v >> 32) & 0xFFFF, std::uint64_t{TK_VERSION_BUILD});
  EXPECT_EQ((v >> 48) & 0xFFFF, std::uint64_t{TK_VERSION_REVISION});
  EXPECT_EQ(CkGetLastErrorCode(), 0);
}

// Removing avatar 0 returns the number left and moves the second avatar down to index 0, while its
// name still carries its old number. CkGetAvatarName returns the length without the terminator, 8
// for "Avatar01".
TEST_F(ShippedLibrary, AvatarsLiveFromInitToRelease) {
  EXPECT_EQ(CkCreateAvatar(), 0);
  EXPECT_EQ(CkCreateAvatar(), 1);
  EXPECT_EQ(CkGetAvatarCount(), 2);
  EXPECT_EQ(CkRemoveAvatar(0), 1);
  char name[16];
  ASSERT_EQ(CkGetAvatarName(0, name, sizeof name), 8);
  EXPECT_STREQ(name, "Avatar01") << "the remaining avatar keeps its name";
  CkLibRelease();
  CkLibInit();
  EXPECT_EQ(CkGetAvatarCount(), 0);
  EXPECT_EQ(CkGetLastErrorCode(), 0);
}

// The returned value and the recorded code are kept apart because they can differ: removing an
// avatar returns -1 and records 500, while the name calls return the code itself.
struct FailingCall {
  const char* what;
  std::function<int()> call;
  int result;
  int code;
};

TEST_F(ShippedLibrary, FailuresReturnTheFailValueAndLeaveACode) {
  // Eight bytes hold the characters of "Avatar00" but not its terminator, which makes the third
  // case fail.
  char name[8];
  const FailingCall cases[] = {
      {"remove an avatar that does not exist", [] { return CkRemoveAvatar(5); }, -1, 500},
      {"a name of 32 characters", [] { return CkSetAvatarName(0, std::string(32, 'b').c_str()); },
       503, 503},
      {"a name buffer too small", [&] { return CkGetAvatarName(0, name, sizeof name); }, 25, 25},
  };
  for (const FailingCall& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh library for each case makes the new avatar number 0 again and keeps an earlier
    // case's error from passing for this one's.
    CkLibRelease();
    CkLibInit();
    ASSERT_EQ(CkCreateAvatar(), 0);
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(CkGetLastErrorCode(), c.code);
    EXPECT_NE(CkGetLastErrorMessage(), nullptr);
    EXPECT_GT(std::strlen(CkGetLastErrorMessage()), 0u);
    char wide[16];
    // The length is still 8 after the refused calls, so the rejected 32-character name did not
    // replace the old one.
    EXPECT_EQ(CkGetAvatarName(0, wide, sizeof wide), 8);
    EXPECT_EQ(CkGetLastErrorCode(), 0) << "a call that succeeds clears the record";
  }
}

TEST_F(ShippedLibrary, CallsBeforeInitAreRefused) {
  // SetUp has already initialised the library, so it is released here to get back to the state
  // before an init.
  CkLibRelease();
  EXPECT_EQ(CkCreateAvatar(), -1);
  EXPECT_EQ(CkGetLastErrorCode(), 1);
}

// One packet of sensor 1, device frame 7, as the suit sends it. Written by the packet encoder of
// tools/packet_encoder from two samples: the first turned 60 degrees about z (w 0.866, z 0.5),
// turning at 90 deg/s about x, with 1 g upward; the second at rest, 1 g upward; accelerator type 0.
constexpr std::uint8_t kSensorOnePacket[37] = {
    0xFD, 0x09, 0x07, 0x01, 0x00, 0x00, 0x01, 0x00, 0xD0, 0xFB, 0x00, 0x1C, 0x00,
    0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x46, 0xFE};

struct Sample {
  int sensorId;
  float quaternion[4];
  float acceleration[3];
  float gyro[3];
};

// The values are copied into the vector, so the checks made after the push do not depend on the
// callback's pointers.
void collect(void* user, int sensorId, const float q[4], const float a[3], const float g[3]) {
  static_cast<std::vector<Sample>*>(user)->push_back(
      {sensorId, {q[0], q[1], q[2], q[3]}, {a[0], a[1], a[2]}, {g[0], g[1], g[2]}});
}

struct PacketCase {
  const char* what;
  std::vector<std::vector<std::uint8_t>> pushes;  // pushed one after the other
  bool bound;                                     // sensor 1 bound to the hips
  std::size_t samples;
};

std::vector<std::uint8_t> packet() {
  return {std::begin(kSensorOnePacket), std::end(kSensorOnePacket)};
}

// The index is not checked and must lie within the packet's 37 bytes. Index 35 is the check byte,
// just before the end byte.
std::vector<std::uint8_t> withByte(int index, std::uint8_t value) {
  std::vector<std::uint8_t> bytes = packet();
  bytes[static_cast<std::size_t>(index)] = value;
  return bytes;
}

TEST_F(ShippedLibrary, APushedPacketOfABoundSensorComesBackDecoded) {
  const std::vector<std::uint8_t> whole = packet();
  // The cut leaves 11 bytes in the first push and 26 in the second, so neither is a packet by
  // itself.
  const std::vector<std::uint8_t> head(whole.begin(), whole.begin() + 11);
  const std::vector<std::uint8_t> tail(whole.begin() + 11, whole.end());
  const PacketCase cases[] = {
      {"whole", {whole}, true, 2},
      {"in two pieces", {head, tail}, true, 2},
      {"after noise bytes", {{0x00, 0x55, 0xFE}, whole}, true, 2},
      {"with a wrong check byte", {withByte(35, 0x47)}, true, 0},
      {"of a sensor nobody bound", {whole}, false, 0},
  };
  for (const PacketCase& c : cases) {
    SCOPED_TRACE(c.what);
    CkLibRelease();
    CkLibInit();
    ASSERT_EQ(CkCreateAvatar(), 0);
    if (c.bound) {
      ASSERT_EQ(CkBindSensor(0, 0, 1), 1);
    }
    std::vector<Sample> received;
    CkRegisterRawSensorDataCallback(&received, collect);
    for (const std::vector<std::uint8_t>& bytes : c.pushes) {
      CkPushData(bytes.data(), static_cast<int>(bytes.size()));
    }
    // The callback holds the address of received, which dies at the end of this pass, so it is
    // unregistered first.
    CkRegisterRawSensorDataCallback(nullptr, nullptr);
    // Rejected and unbound packets leave no error either: this holds for all five cases.
    EXPECT_EQ(CkGetLastErrorCode(), 0);
    // This has to stop the test on a mismatch, because received[0] and received[1] are read below.
    ASSERT_EQ(received.size(), c.samples);
    if (c.samples == 0) continue;
    const Sample& turned = received[0];
    EXPECT_EQ(turned.sensorId, 1);
    // A turn of 60 degrees has the half angle 30: cos 30 = 0.866 for w and sin 30 = 0.5 for z.
    const float q[4] = {0.8660254f, 0.0f, 0.0f, 0.5f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(turned.quaternion[i], q[i], 1e-4f);
    // The gyro arrives in radians: 90 degrees a second is about 1.571, with 1.6 degrees a second,
    // about 0.028, allowed for rounding in the packet.
    EXPECT_NEAR(turned.gyro[0], 90.0f * 3.14159265f / 180.0f, 1.6f * 3.14159265f / 180.0f);
    EXPECT_NEAR(turned.gyro[1], 0.0f, 1e-6f);
    EXPECT_NEAR(turned.acceleration[2], 1.0f, 1.0f / 256.0f);
    const Sample& resting = received[1];
    EXPECT_EQ(resting.sensorId, 1);
    EXPECT_NEAR(resting.quaternion[0], 1.0f, 1e-4f);
    EXPECT_NEAR(resting.gyro[0], 0.0f, 1e-6f);
    EXPECT_NEAR(resting.acceleration[2], 1.0f, 1.0f / 256.0f);
  }
}

}  // namespace
