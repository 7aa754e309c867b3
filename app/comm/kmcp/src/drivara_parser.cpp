// Decoders of the Drivara hub family (2).
#include "kmcp/frame.h"
#include "kmcp/records.h"
#include "msg_parser.h"

namespace kmcp {
namespace {

// Collects the three packed bytes through the view, because UnpackVersion takes a plain array.
drivara::VersionParts VersionAt(const FrameView& f, std::size_t at) {
  const std::uint8_t bytes[3] = {f.u8(at), f.u8(at + 1), f.u8(at + 2)};
  return drivara::UnpackVersion(bytes);
}

bool DecodeHubFirmware(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  // The record takes the versions in the reverse of their frame order: bytes 16, 13, then 7. Bytes
  // 10 to 12 are passed on unpacked. The layout equals one entry of DecodeSensorFirmware that
  // starts at byte 6.
  out.Put(drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION{f.u8(kSourceOffset),
                                                   VersionAt(f, 16),
                                                   VersionAt(f, 13),
                                                   VersionAt(f, 7),
                                                   {f.u8(10), f.u8(11), f.u8(12)},
                                                   {}});
  return true;
}

bool DecodeCompassSample(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  out.Put(drivara::CompassSample{f.u8(kSourceOffset), 0, {f.u16(7), f.u16(9), f.u16(11)}});
  return true;
}

bool DecodeHubIdentity(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  drivara::HubIdentity identity{f.u8(kSourceOffset), {}, {}, {}, f.u32(7)};
  // The letters travel backwards: byte 15 is the first and byte 11 the last, right after the
  // 32-bit value in bytes 7 to 10.
  for (std::size_t i = 0; i < 5; ++i) identity.letters[i] = static_cast<char>(f.u8(15 - i));
  out.Put(identity);
  return true;
}

bool DecodeSensorFirmware(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  // Entries are 13 bytes and the frame's other parts 9, so a length byte of 35 claims two. The
  // signed type matters: a length under 9 gives 0 instead of wrapping to a huge count.
  const long claimed = (static_cast<long>(f.u8(kLengthOffset)) - 9) / 13;
  const std::size_t n = f.EntryCount(claimed, 7, 13, 13);
  // The count goes out before the entries, so it must be final here and match the loop below.
  out.Put(ShortListHeader{static_cast<std::uint32_t>(n)});
  for (std::size_t i = 0, g = 7; i < n; ++i, g += 13) {
    out.Put(drivara::KMCP_SENSOR_FIRMWARE_VERSION{f.u8(g),
                                                  VersionAt(f, g + 10),
                                                  VersionAt(f, g + 7),
                                                  VersionAt(f, g + 1),
                                                  {f.u8(g + 4), f.u8(g + 5), f.u8(g + 6)},
                                                  {}});
  }
  return true;
}

// The ids must be formed the way MessageId forms them. It adds the source address for sub-type
// 0x71, and gives sub-type 1 the hub address only when the frame is 21 bytes long, so those two
// rows name kHubAddress and the others do not.
constexpr Decoder kDrivaraDecoders[] = {
    {DataMessageId(kDataFrame, 0x01, kHubAddress), DecodeHubFirmware},
    {DataMessageId(kDataFrame, 0x08), DecodeCompassSample},
    {DataMessageId(kDataFrame, 0x12), DecodeRadioChannel},
    {DataMessageId(kDataFrame, 0x15), DecodeHubIdentity},
    {DataMessageId(kDataFrame, 0x71, kHubAddress), DecodeSensorFirmware},
    {DataMessageId(kDataFrame, 0x73), DecodeByteList},
    {DataMessageId(kDataFrame, 0x79), DecodeByteList},
    {DataMessageId(kDataFrame, 0x7A), DecodeByteList},
    {DataMessageId(kDataFrame, 0x7C), DecodeByteList},
};

}  // namespace

namespace drivara {
class MsgParser : public MsgParserBase {
 public:
  MsgParser() : MsgParserBase(TablesOf(kDrivaraDecoders)) {}
};
}  // namespace drivara

std::unique_ptr<MsgParserBase> CreateDrivaraParser() {
  return std::make_unique<drivara::MsgParser>();
}

}  // namespace kmcp
