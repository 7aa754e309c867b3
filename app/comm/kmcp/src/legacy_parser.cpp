// Decoders of the legacy receiver (family 0) and of the l2_wireless family (3), which adds the
// hub identity.
#include "kmcp/frame.h"
#include "kmcp/records.h"
#include "msg_parser.h"

namespace kmcp {
namespace {

bool DecodeReceiverReply(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  // The three bytes are taken from 9 down to 7, so byte 9 comes first in the record.
  out.Put(legacy::ReceiverReply{f.u8(kSourceOffset), {f.u8(9), f.u8(8), f.u8(7)}});
  return true;
}

// One entry per 3-byte group from byte 7, as many as the length byte announces.
std::size_t GroupsOfThree(const FrameView& f) {
  // The 9 taken off is the 7 bytes before the first group plus the checksum and end byte: a length
  // byte of 15 gives (15 - 9) / 3 = 2 groups, at bytes 7 and 10. The subtraction is signed, so a
  // length byte under 9 does not wrap to a huge count.
  return f.EntryCount((static_cast<long>(f.u8(kLengthOffset)) - 9) / 3, 7, 3, 3);
}

bool DecodeSensorVersions(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  const std::size_t n = GroupsOfThree(f);
  out.Put(ShortListHeader{static_cast<std::uint32_t>(n)});
  for (std::size_t i = 0, g = 7; i < n; ++i, g += 3) {
    // The high nibble of the group's third byte goes ahead of that of its second: a group 05 21 30
    // (hex) gives 5, then 3, then 2.
    out.Put(legacy::SensorVersionEntry{f.u8(g), static_cast<std::uint16_t>(f.u8(g + 2) >> 4),
                                       static_cast<std::uint16_t>(f.u8(g + 1) >> 4), f.u8(g + 1)});
  }
  return true;
}

bool DecodeSensorStates(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  const std::size_t n = GroupsOfThree(f);
  out.Put(ShortListHeader{static_cast<std::uint32_t>(n)});
  for (std::size_t i = 0, g = 7; i < n; ++i, g += 3) {
    // Keeps the top three bits of the group's third byte, so 0xA0 gives 5. The second byte is not
    // read.
    out.Put(legacy::SensorStateEntry{f.u8(g), 0, static_cast<std::uint16_t>(f.u8(g + 2) >> 5)});
  }
  return true;
}

bool DecodeProductionCode(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  // Byte 10 is split: its low five bits extend byte 9 to a 13-bit number and its top three stand
  // alone. Bytes 9 and 10 of 0x34 and 0x52 give 18 * 256 + 52 = 4660 and 2.
  out.Put(legacy::ProductionCode{f.u8(kSourceOffset), (f.u8(10) & 31u) * 256u + f.u8(9),
                                 static_cast<std::uint16_t>(f.u8(10) >> 5)});
  return true;
}

bool DecodeWirelessIdentity(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  l2_wireless::HubIdentity identity{};
  // The letters lie back to front in the frame: byte 15 is letters[0], byte 11 is letters[4].
  for (int i = 0; i < 5; ++i)
    identity.letters[i] = static_cast<char>(f.u8(15 - static_cast<std::size_t>(i)));
  identity.serial = f.u32(7);
  out.Put(identity);
  return true;
}

constexpr Decoder kLegacyDecoders[] = {
    {DataMessageId(kDataFrame, 0x00, kHubAddress), DecodeReceiverReply},
    {DataMessageId(kDataFrame, 0x12), DecodeRadioChannel},
    {DataMessageId(kDataFrame, 0x70), DecodeByteList},
    {DataMessageId(kDataFrame, 0x71, kHubAddress), DecodeSensorVersions},
    {DataMessageId(kDataFrame, 0x72), DecodeSensorStates},
    {kMsgProduction9, DecodeProductionCode},
};

// Searched before kLegacyDecoders, so an id entered in both tables would be decoded by this one.
constexpr Decoder kWirelessDecoders[] = {
    {DataMessageId(kDataFrame, 0x15), DecodeWirelessIdentity},
};

}  // namespace

namespace legacy {
class MsgParser : public MsgParserBase {
 public:
  MsgParser() : MsgParserBase(TablesOf(kLegacyDecoders)) {}
};
}  // namespace legacy

namespace l2_wireless {
class MsgParser : public MsgParserBase {
 public:
  MsgParser() : MsgParserBase(TablesOf(kWirelessDecoders, kLegacyDecoders)) {}
};
}  // namespace l2_wireless

std::unique_ptr<MsgParserBase> CreateLegacyParser() {
  return std::make_unique<legacy::MsgParser>();
}
std::unique_ptr<MsgParserBase> CreateWirelessParser() {
  return std::make_unique<l2_wireless::MsgParser>();
}

}  // namespace kmcp
