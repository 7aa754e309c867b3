// The command generators of the five device families: their default destinations, the frame
// types they build and their payload rules.
#include "command_generator.h"
#include "kmcp/frame.h"
#include "kmcp/msg_codec.h"

namespace kmcp {
namespace {

// The payload's first letter as a number ('a' is 1) goes to byte 8.
constexpr std::uint32_t kLetterByte = 8;
// 'c' (0x63) gives 3. The letter must be lower case, as nothing checks it: 'A' (0x41) would wrap
// to 225.
constexpr std::uint8_t LetterNumber(std::uint8_t letter) {
  return static_cast<std::uint8_t>(letter - 0x60);
}

}  // namespace

namespace legacy {

class CommandGenerator : public CmdGeneratorBase {
 public:
  CommandGenerator() : CommandGenerator(kHubAddress) {}

 protected:
  // Lets a derived family keep the rules below while sending to another default destination. The
  // false makes Build refuse frame types 7 and 16.
  explicit CommandGenerator(std::uint8_t destination) : CmdGeneratorBase(destination, false) {}

  void ApplyFamilyRule(std::uint32_t code, const CommandPayload& p, std::uint8_t) override {
    // The code is compared whole, flag bits included, so the same table row requested with other
    // flags does not match.
    if ((code == 11 || code == kCmdHubChannelSwitch) && p.HasByte())
      SetByte(kLetterByte, LetterNumber(p.bytes[0]));
  }
};

}  // namespace legacy

namespace l2_wireless {

class CommandGenerator : public legacy::CommandGenerator {
 public:
  CommandGenerator() : legacy::CommandGenerator(kTamberHubAddress) {}

 protected:
  void ApplyFamilyRule(std::uint32_t code, const CommandPayload& p, std::uint8_t d) override {
    legacy::CommandGenerator::ApplyFamilyRule(code, p, d);
    // Comes after the flags have been applied, so the probe goes to this address even if the
    // caller named another destination.
    if (code == kCmdIdentityProbe) SetByte(kDestinationOffset, kTamberHubAddress);
  }
};

}  // namespace l2_wireless

namespace l2_wired {

class CommandGenerator : public CmdGeneratorBase {
 public:
  CommandGenerator() : CmdGeneratorBase(kHubAddress, false) {}

 protected:
  void ApplyFamilyRule(std::uint32_t code, const CommandPayload& p, std::uint8_t) override {
    // Only a payload of exactly four bytes counts; its first three go to bytes 8 to 10 and the
    // fourth is not sent.
    if (code == 80 && p.bytes && p.length == 4) {
      for (std::uint32_t i = 0; i < 3; ++i) SetByte(8 + i, p.bytes[i]);
    }
    // SetByte lets this through only in a frame of 24 bytes or more, since the last two bytes are
    // reserved.
    if (code == 0x4000004E) SetByte(21, 9);
  }
};

}  // namespace l2_wired

namespace drivara {

class CommandGenerator : public CmdGeneratorBase {
 public:
  CommandGenerator() : CmdGeneratorBase(kHubAddress, false) {}

 protected:
  void ApplyFamilyRule(std::uint32_t code, const CommandPayload& p, std::uint8_t) override {
    if ((code == kCmdHubChannelSwitch || code == 81) && p.HasByte())
      SetByte(kLetterByte, LetterNumber(p.bytes[0]));
    // Unlike the letter commands above, this byte is sent unchanged.
    if (code == kCmdCompassData && p.HasByte()) SetByte(8, p.bytes[0]);
  }
};

}  // namespace drivara

namespace tamber {

class CommandGenerator : public CmdGeneratorBase {
 public:
  CommandGenerator() : CmdGeneratorBase(kTamberHubAddress, true) {}

 protected:
  void ApplyFamilyRule(std::uint32_t code, const CommandPayload& p,
                       std::uint8_t destination) override {
    // Empty when the payload is missing or shorter than four bytes. The cases below treat that
    // differently: some fall back to a fixed byte, others leave the table's byte in place.
    const std::optional<std::uint32_t> value = p.U32();
    switch (code) {
      case 0x20000026:  // sensor mode
        if (p.HasByte()) SetByte(8, p.bytes[0]);
        break;
      case 0x20000010:
        // A missing value acts like 0 and gives 1; any other value gives 0.
        SetByte(8, !value || *value == 0 ? 1 : 0);
        break;
      case kCmdSetWifiRouter:
      case kCmdSetHostAddress:
        WriteTextPair(7, p);
        break;
      case kCmdSetWifiRouterLong:
        // One byte later than the short form, because the two-byte length pushes the payload to
        // byte 8.
        WriteTextPair(8, p);
        break;
      case kCmdFirmwareUpdateStart:  // bytes 8-11; byte 11 is the CRC of a 13-byte frame
        if (value)
          for (std::uint32_t i = 0; i < 4; ++i)
            SetByte(8 + i, static_cast<std::uint8_t>(*value >> (8 * i)));
        break;
      case kCmdFirmwareUpdateTarget:
        // The destination travels inside the payload here, whether or not the destination flag is
        // set.
        SetByte(8, destination);
        // Only an explicit 0 gives 1; a missing value gives 0, the opposite of command 0x20000010.
        SetByte(10, value && *value == 0 ? 1 : 0);
        break;
      case 40:
        if (value) SetByte(8, *value ? 2 : 0);
        break;
      case 45:
        // Inverted: 0 sends 1 and any other value sends 0, while command 56 writes the same byte
        // the other way round.
        if (value) SetByte(9, *value ? 0 : 1);
        break;
      case 55:
        // A missing value and 1 both send 0; 0 or 5 sends 1.
        SetByte(8, value && *value != 1 ? 1 : 0);
        break;
      case 56:
        if (value) SetByte(9, *value ? 1 : 0);
        break;
      case 64:
        ApplySensorListRule(value);
        break;
      default:
        break;
    }
  }

 private:
  // Maps the value to bytes 8 and 9: 1 gives 1, 0; 2 gives 0, 1; 0x10000 gives 2, 0; 0x10002 gives
  // 2, 1. A missing value acts like 2, and anything else, 0 included, gives 0, 0. Both bytes are
  // written every time, replacing those from the table.
  void ApplySensorListRule(const std::optional<std::uint32_t>& value) {
    std::uint8_t byte8 = 0, byte9 = 0;
    if (!value) {
      byte9 = 1;
    } else if (*value == 1) {
      byte8 = 1;
    } else if (*value == 2) {
      byte9 = 1;
    } else if (*value == 0x10000) {
      byte8 = 2;
    } else if (*value == 0x10002) {
      byte8 = 2;
      byte9 = 1;
    }
    SetByte(8, byte8);
    SetByte(9, byte9);
  }
};

}  // namespace tamber

// The caller owns the generator; an unknown family gives null.
std::unique_ptr<CmdGeneratorBase> CreateCommandGenerator(std::uint32_t family) {
  switch (family) {
    case kLegacy:
      return std::make_unique<legacy::CommandGenerator>();
    case kTamber:
      return std::make_unique<tamber::CommandGenerator>();
    case kDrivara:
      return std::make_unique<drivara::CommandGenerator>();
    case kL2Wireless:
      return std::make_unique<l2_wireless::CommandGenerator>();
    case kL2Wired:
      return std::make_unique<l2_wired::CommandGenerator>();
    default:
      return nullptr;
  }
}

}  // namespace kmcp
