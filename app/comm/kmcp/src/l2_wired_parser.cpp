// Decoders of the l2_wired receiver family (4). Nothing in the application opens a link of this
// family; the codec keeps its records so that its tools can.
#include "kmcp/frame.h"
#include "kmcp/records.h"
#include "msg_parser.h"

namespace kmcp {
namespace {

// This family packs its versions in the Tamber layout, four parts in three bytes.
tamber::FirmwareVersionParts VersionAt(const FrameView& f, std::size_t at) {
  const std::uint8_t bytes[3] = {f.u8(at), f.u8(at + 1), f.u8(at + 2)};
  return tamber::UnpackFirmwareVersion(bytes);
}

// The fields follow one another without gaps from byte 7 to byte 33: five letters, two 32-bit
// values, two three-byte versions and two more 32-bit values.
bool DecodeStatus(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  l2_wired::ReceiverStatus status{};
  for (std::size_t i = 0; i < 5; ++i) status.identity[i] = static_cast<char>(f.u8(7 + i));
  status.serial = f.u32(12);
  status.value = f.u32(16);
  status.firmware = VersionAt(f, 20);
  status.hardware = VersionAt(f, 23);
  status.values[0] = f.u32(26);
  status.values[1] = f.u32(30);
  out.Put(status);
  return true;
}

bool DecodeBytes(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  // One byte per entry: a length byte of 12 claims three.
  const std::size_t n = f.EntryCount(static_cast<long>(f.u8(kLengthOffset)) - 9, 7, 1, 1);
  out.Put(ShortListHeader{static_cast<std::uint32_t>(n)});
  for (std::size_t i = 0; i < n; ++i) out.Put(f.u8(7 + i));
  return true;
}

// Counts ten-byte entries from the length of the view, not from the length byte as DecodeBytes
// does. A 29-byte frame gives two, and an incomplete last group is not counted.
std::size_t GroupsOfTen(const FrameView& f) {
  return f.EntryCount((static_cast<long>(f.length()) - 9) / 10, 7, 10, 10);
}

bool DecodeSensorVersions(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  const std::size_t n = GroupsOfTen(f);
  out.Put(ShortListHeader{static_cast<std::uint32_t>(n)});
  // Each group is the sensor id followed by three versions of three bytes, which fills the ten
  // bytes exactly.
  for (std::size_t i = 0, g = 7; i < n; ++i, g += 10)
    out.Put(l2_wired::SensorVersionsEntry{
        f.u8(g), {VersionAt(f, g + 1), VersionAt(f, g + 4), VersionAt(f, g + 7)}});
  return true;
}

bool DecodeSensorInfo(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  const std::size_t n = GroupsOfTen(f);
  out.Put(ShortListHeader{static_cast<std::uint32_t>(n)});
  for (std::size_t i = 0, g = 7; i < n; ++i, g += 10) {
    l2_wired::SensorInfoEntry entry{};
    entry.sensorId = f.u8(g);
    entry.value = f.u32(g + 1);
    // The id, the 32-bit value and these five bytes make up the ten-byte group.
    for (std::size_t k = 0; k < 5; ++k) entry.bytes[k] = f.u8(g + 5 + k);
    out.Put(entry);
  }
  return true;
}

// The decoded motion of every family, followed by bytes this family reserves.
bool DecodeWiredMotion(const FrameView& f, RecordWriter& out, const DecodeContext& context) {
  DecodeDecodedMotion(f, out, context);
  // Taken from the two struct sizes, so the padding follows if either record changes.
  out.PutZeros(sizeof(l2_wired::DecodedMotionEx) - sizeof(DecodedMotion));
  return true;
}

bool DecodeCompactMotion(const FrameView& f, RecordWriter& out, const DecodeContext&) {
  std::uint8_t frame[kCompactMotionFrameLength];
  // DecodeType18Frame takes no length and reads at fixed offsets up to the last byte, so a shorter
  // frame is filled up with zeros before the call.
  for (std::size_t i = 0; i < sizeof frame; ++i) frame[i] = i < f.length() ? f.bytes()[i] : 0;
  l2_wired::CompactMotion m{};
  std::uint8_t sensorId = 0, status = 0;
  std::uint32_t counter = 0;
  float quaternion[4], rate[3], acceleration[3];
  std::uint8_t flags[3];
  // Nothing has been written to the output yet, so a rejected frame leaves no partial record.
  if (DecodeType18Frame(frame, &counter, &sensorId, quaternion, rate, acceleration, flags,
                        &status) != 0)
    return false;
  m.counter = counter;
  m.sensorId = sensorId;
  m.status = status;
  for (int i = 0; i < 3; ++i) {
    m.flags[i] = flags[i];
    m.angularRate[i] = rate[i];
    m.acceleration[i] = acceleration[i];
  }
  for (int i = 0; i < 4; ++i) m.quaternion[i] = quaternion[i];
  constexpr std::uint32_t kFramesPerSecond = 120;
  // Splits the counter into a time at 120 frames per second: 500000 gives 1 hour, 9 minutes, 26
  // seconds and frame 80. Hours do not wrap at 24; the counter has 24 bits, so they reach 38 at
  // most and fit the field.
  m.frames = static_cast<std::uint16_t>(counter % kFramesPerSecond);
  m.seconds = static_cast<std::uint16_t>(counter / kFramesPerSecond % 60);
  m.minutes = static_cast<std::uint16_t>(counter / (kFramesPerSecond * 60) % 60);
  m.hours = static_cast<std::uint16_t>(counter / (kFramesPerSecond * 3600));
  out.Put(m);
  return true;
}

// The data sub-types here are listed without a source address, since MessageId adds one only for
// sub-types 0 and 0x71 and for a 21-byte sub-type 1.
constexpr Decoder kWiredDecoders[] = {
    {DataMessageId(kDataFrame, 0x80), DecodeStatus},
    {DataMessageId(kDataFrame, 0x92), DecodeBytes},
    {DataMessageId(kDataFrame, 0x94), DecodeSensorVersions},
    {DataMessageId(kDataFrame, 0x95), DecodeSensorInfo},
    {kMsgDecodedMotion, DecodeWiredMotion},
    {kMsgCompactMotion, DecodeCompactMotion},
};

}  // namespace

namespace l2_wired {
// Adds nothing to the base but the table, so support for another message means a decoder and a row
// above.
class MsgParser : public MsgParserBase {
 public:
  MsgParser() : MsgParserBase(TablesOf(kWiredDecoders)) {}
};
}  // namespace l2_wired

std::unique_ptr<MsgParserBase> CreateWiredParser() {
  return std::make_unique<l2_wired::MsgParser>();
}

}  // namespace kmcp
