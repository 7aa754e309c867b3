// Decoders of the Tamber hub family (1).
#include <algorithm>
#include <cstring>
#include <vector>

#include "kmcp/frame.h"
#include "kmcp/records.h"
#include "msg_parser.h"

namespace kmcp {
namespace {

// Each byte goes through the bounded u8, so a version cut off by a short frame is unpacked from
// zeros and not from the CRC.
tamber::FirmwareVersionParts VersionAt(const FrameView& f, std::size_t at) {
  const std::uint8_t bytes[3] = {f.u8(at), f.u8(at + 1), f.u8(at + 2)};
  return tamber::UnpackFirmwareVersion(bytes);
}

// List counts from the length byte: (byte 6 - header) / group size, signed.
long Claimed(const FrameView& f, long header, long group) {
  // The division drops a remainder: with header 9 and group 7, a length byte of 23 gives 2 and 22
  // gives 1. A length byte of 0 gives -1, which EntryCount turns into no entries; unsigned
  // arithmetic would make it a huge count.
  return (static_cast<long>(f.u8(kLengthOffset)) - header) / group;
}

// With a null output the writer only counts, so this and the other decoders must put the same
// number of bytes whether or not there is an output.
bool DecodeHubFirmware(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  out.Put(tamber::KMCP_FIRMWARE_VERSION{f.u8(kSourceOffset), VersionAt(f, 7), VersionAt(f, 10)});
  return true;
}

bool DecodeSourceValues(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  out.Put(tamber::SourceValues{f.u8(kSourceOffset), {f.u16(7), f.u16(9), f.u16(11)}});
  return true;
}

bool DecodeTwelveValues(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  // The count of 12 is written whatever the frame holds; values past its data are 0.
  tamber::TwelveValues record{f.u8(kSourceOffset), 12, {}};
  // sizeof gives bytes, so this bound equals the number of elements only while each element is one
  // byte wide.
  for (std::size_t i = 0; i < sizeof record.values; ++i) record.values[i] = f.u8(7 + i);
  out.Put(record);
  return true;
}

bool DecodeHubIdentity(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  tamber::HubIdentity identity{f.u8(kSourceOffset), {}, f.u32(7)};
  // The letters lie in the frame last first: letters[0] comes from byte 15 and letters[4] from
  // byte 11, just after the 32-bit number in bytes 7 to 10.
  for (std::size_t i = 0; i < 5; ++i) identity.letters[i] = static_cast<char>(f.u8(15 - i));
  out.Put(identity);
  return true;
}

// The reply's sixteen bytes with four of them the program's own: without those, no key.
bool DecodeUpdateKey(const FrameView& f, RecordWriter& out, const DecodeContext& context) {
  // Fails before anything is put, so the writer is left as it was.
  if (!context.updateKeyBytes) return false;
  tamber::UpdateKey key{};
  for (std::size_t i = 0; i < 16; ++i) key.bytes[i] = f.u8(7 + i);
  // Replaces bytes 0, 2, 4 and 6 of the copied sixteen, lowest byte of the value first: 0x11223344
  // puts 0x44 at 0, 0x33 at 2, 0x22 at 4 and 0x11 at 6.
  for (int i = 0; i < 4; ++i)
    key.bytes[2 * i] = static_cast<std::uint8_t>(*context.updateKeyBytes >> (8 * i));
  out.Put(key);
  return true;
}

// Two texts from byte 7, each ended by a 0 byte or by the frame's data; the record always ends
// both, whatever the frame holds.
bool DecodeTextPair(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  // The end is never below the start, so the unsigned differences further down cannot wrap for a
  // frame with fewer than 7 data bytes.
  const std::size_t first = 7, end = f.dataEnd() > first ? f.dataEnd() : first;
  std::size_t firstEnd = first;
  while (firstEnd < end && f.u8(firstEnd) != 0) ++firstEnd;
  // When no 0 byte ended the first text, the second starts at the end and is empty.
  const std::size_t second = firstEnd < end ? firstEnd + 1 : end;
  std::size_t secondEnd = second;
  while (secondEnd < end && f.u8(secondEnd) != 0) ++secondEnd;

  // The texts' area depends on the frame's length alone, not on where the 0 bytes lie. Four data
  // bytes give 6: "AB", 0, "C" is written as 2 + 1 + 1 bytes and two closing zeros, while "ABCD"
  // takes 4 + 1 + 0 and one closing zero.
  const std::size_t area = end - first + 2;  // room for both terminators
  const std::size_t secondInRecord = sizeof(tamber::TextPair) + (firstEnd - first) + 1;
  // Points into the output itself, so the record must stay where it was written: a byte copy
  // elsewhere would still point here. The offset counts from the start of the output, so the
  // writer must be empty on entry.
  const char* secondText =
      out.out() ? reinterpret_cast<const char*>(out.out() + secondInRecord) : nullptr;
  out.Put(tamber::TextPair{secondText});
  out.PutBytes(f.bytes() + first, firstEnd - first);
  out.PutZeros(1);
  out.PutBytes(f.bytes() + second, secondEnd - second);
  out.PutZeros(area - (firstEnd - first) - 1 - (secondEnd - second));
  return true;
}

bool DecodeCompassSample(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  tamber::CompassSample sample{f.u8(kSourceOffset), {f.u16(19), f.u16(21), f.u16(23)}, {}};
  // The six values fill bytes 7 to 18, directly before the three at 19 to 24 that the record takes
  // first.
  for (std::size_t i = 0; i < 6; ++i) sample.values[i] = f.u16(7 + 2 * i);
  out.Put(sample);
  return true;
}

// The Wi-Fi routers a hub sees: names separated by 0 bytes up to 0x0D, then one byte per router,
// 0x0D, one signed byte per router, 0x0D, one 16-bit value per router.
bool DecodeRouters(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  constexpr std::uint8_t kSeparator = 0x0D;
  const std::size_t end = f.dataEnd();
  // In a long frame the names start one byte later.
  std::size_t at = f.u8(kTypeOffset) == kLongDataFrame ? 8 : 7;
  std::vector<tamber::RouterEntry> routers;
  std::size_t nameStart = at;
  // Runs up to and including the end of the data, which then closes the names just as a separator
  // would.
  for (; at <= end; ++at) {
    const bool last = at == end || f.u8(at) == kSeparator;
    if (!last && f.u8(at) != 0) continue;
    // Two 0 bytes in a row still add a router with an empty name, which keeps the later per-router
    // values in step with the names.
    if (!(last && at == nameStart)) {  // a 0 byte before the separator ends the last name
      tamber::RouterEntry entry{};
      // The entry starts zeroed and takes at most 32 bytes of the name; a longer one is cut.
      std::memcpy(entry.name, f.bytes() + nameStart, std::min<std::size_t>(at - nameStart, 32));
      routers.push_back(entry);
    }
    nameStart = at + 1;
    if (last) break;
  }
  at = nameStart;  // after the separator
  const std::size_t n = routers.size();
  // The runs below are taken by count, n entries each, and the separator is looked for only right
  // after them, so a value that happens to be 0x0D does not end its run.
  auto skipSeparator = [&] {
    if (at < end && f.u8(at) == kSeparator) ++at;
  };
  for (std::size_t i = 0; i < n; ++i) routers[i].first = f.u8(at + i);
  at += n;
  skipSeparator();
  // The byte is reinterpreted as signed: 0xC4 becomes -60.
  for (std::size_t i = 0; i < n; ++i) routers[i].signal = static_cast<std::int8_t>(f.u8(at + i));
  at += n;
  skipSeparator();
  // A value needs both its bytes inside the data; otherwise it is 0xFFFF, not the 0 that u16 would
  // give. With at 17 and end 20, router 0 is read and router 1 gets 0xFFFF.
  for (std::size_t i = 0; i < n; ++i)
    routers[i].protection = at + 2 * i + 2 <= end ? f.u16(at + 2 * i) : 0xFFFF;
  out.Put(ListHeader{n});
  for (const tamber::RouterEntry& r : routers) out.Put(r);
  return true;
}

bool DecodeValue(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  out.Put(tamber::Value{f.u32(7)});
  return true;
}

bool DecodeBytesAndValue(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  tamber::BytesAndValue record{{}, f.u32(23)};
  for (std::size_t i = 0; i < 16; ++i) record.bytes[i] = f.u8(7 + i);
  out.Put(record);
  return true;
}

bool DecodeSensorFirmware(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  // A length byte of 23 claims 2 groups, but a frame whose data ends at 15 holds (15 - 7 - 7) / 7
  // + 1 = 1, and the smaller number wins.
  const std::size_t n = f.EntryCount(Claimed(f, 9, 7), 7, 7, 7);
  out.Put(ListHeader{n});
  for (std::size_t i = 0, g = 7; i < n; ++i, g += 7)
    out.Put(tamber::SensorFirmwareEntry{f.u8(g), VersionAt(f, g + 1), VersionAt(f, g + 4)});
  return true;
}

// The 32-bit number follows the first byte, and the two letters after it are stored in reverse.
// The three fixed letters do not come from the frame.
tamber::SensorSerialEntry SerialAt(const FrameView& f, std::size_t g) {
  return {f.u8(g),
          {'C', 'K', 'S'},
          {static_cast<char>(f.u8(g + 6)), static_cast<char>(f.u8(g + 5))},
          f.u32(g + 1)};
}

// Sensor serial records: 7-byte groups that lie 8 bytes apart; only the groups inside the frame.
bool DecodeSensorSerials(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  // The last group needs only its 7 bytes, not the gap after it: data ending at 22 holds two
  // groups, at 21 only one.
  const std::size_t n = f.EntryCount(Claimed(f, 9, 7), 7, 8, 7);
  out.Put(ListHeader{n});
  for (std::size_t i = 0; i < n; ++i) out.Put(SerialAt(f, 7 + 8 * i));
  return true;
}

bool DecodeSensorScan(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  const std::size_t n = f.EntryCount(Claimed(f, 13, 7), 7, 7, 7);
  // The 32-bit value follows the last group, so its place depends on n: bytes 21 to 24 for two
  // groups. Its four bytes are why the header is 13 here and not 9.
  out.Put(tamber::ScanHeader{f.u32(7 + 7 * n), n});
  for (std::size_t i = 0; i < n; ++i) out.Put(SerialAt(f, 7 + 7 * i));
  return true;
}

bool DecodeBytePairs(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  const std::size_t n = f.EntryCount(Claimed(f, 9, 2), 7, 2, 2);
  out.Put(ListHeader{n});
  for (std::size_t i = 0; i < n; ++i) out.Put(tamber::BytePair{f.u8(7 + 2 * i), f.u8(8 + 2 * i)});
  return true;
}

bool DecodeSensorValues(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  const std::size_t n = f.EntryCount(Claimed(f, 9, 5), 7, 5, 5);
  out.Put(ListHeader{n});
  for (std::size_t i = 0, g = 7; i < n; ++i, g += 5)
    out.Put(tamber::SensorValueEntry{f.u8(g), f.u32(g + 1)});
  return true;
}

// A decoder may stand under several ids, so a change to DecodeTextPair, DecodeValue,
// DecodeBytePairs or DecodeRouters affects each of them.
constexpr Decoder kTamberDecoders[] = {
    {DataMessageId(kDataFrame, 0x01), DecodeHubFirmware},
    {DataMessageId(kDataFrame, 0x06), nullptr},
    {DataMessageId(kDataFrame, 0x07), nullptr},
    {DataMessageId(kDataFrame, 0x08), nullptr},
    {DataMessageId(kDataFrame, 0x0A), nullptr},
    {DataMessageId(kDataFrame, 0x09), DecodeSourceValues},
    {DataMessageId(kDataFrame, 0x0B), DecodeTwelveValues},
    {DataMessageId(kDataFrame, 0x15), DecodeHubIdentity},
    {DataMessageId(kDataFrame, 0x16), DecodeUpdateKey},
    {DataMessageId(kDataFrame, 0x18), DecodeTextPair},
    {DataMessageId(kDataFrame, 0x19), DecodeTextPair},
    {DataMessageId(kDataFrame, 0x21), DecodeCompassSample},
    {DataMessageId(kDataFrame, 0x30), DecodeRouters},
    {DataMessageId(kLongDataFrame, 0x30), DecodeRouters},
    {DataMessageId(kDataFrame, 0x40), DecodeValue},
    {DataMessageId(kDataFrame, 0x50), DecodeValue},
    {DataMessageId(kDataFrame, 0x51), DecodeBytesAndValue},
    {DataMessageId(kDataFrame, 0x71, kTamberHubAddress), DecodeSensorFirmware},
    {DataMessageId(kDataFrame, 0x73), DecodeSensorSerials},
    {DataMessageId(kDataFrame, 0x75), DecodeBytePairs},
    {DataMessageId(kDataFrame, 0x77), DecodeBytePairs},
    {DataMessageId(kDataFrame, 0x79), DecodeBytePairs},
    {DataMessageId(kDataFrame, 0x7A), DecodeSensorValues},
    {DataMessageId(kDataFrame, 0x7C), DecodeSensorScan},
};

}  // namespace

namespace tamber {
class MsgParser : public MsgParserBase {
 public:
  MsgParser() : MsgParserBase(TablesOf(kTamberDecoders)) {}
};
}  // namespace tamber

std::unique_ptr<MsgParserBase> CreateTamberParser() {
  return std::make_unique<tamber::MsgParser>();
}

}  // namespace kmcp
