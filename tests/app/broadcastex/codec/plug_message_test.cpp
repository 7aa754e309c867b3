// The AdvBvh wire schema, its framing, the frame messages and the reading of requests from peers
// that send them in pieces, too long or as a gzip bomb.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QProcess>

#include "TELLUR_PLUG_MESSAGE.pb.h"
#include "broadcastex/adv_bvh_socket_pipe.h"
#include "broadcastex/plug_message_codec.h"
#include "frames.h"

namespace {

using TellurPlugs::COMMAND;
using TellurPlugs::TELLUR_PLUGIN_MESSAGE;

TELLUR_PLUGIN_MESSAGE query(COMMAND::CommandType type, long tag = -1) {
  TELLUR_PLUGIN_MESSAGE message;
  message.set_message(TELLUR_PLUGIN_MESSAGE::COMMAND);
  message.mutable_command()->set_cmdtype(type);
  // With the default tag of -1 the field is left unset instead of being sent as a number.
  if (tag >= 0) message.mutable_command()->set_actortag(static_cast<unsigned>(tag));
  return message;
}

QByteArray gzip(const std::string& bytes) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  // The single deflate call with Z_FINISH needs room for the whole result, so the buffer is sized
  // by deflateBound plus a margin and cut to total_out afterwards.
  QByteArray out(static_cast<int>(deflateBound(&stream, bytes.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(static_cast<int>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

// The length is passed separately from the payload so that a test can state one that does not
// match.
QByteArray frameWith(const char* magic, const QByteArray& payload, quint32 length) {
  QByteArray out(magic, 4);
  out.append(reinterpret_cast<const char*>(&length), 4);
  return out + payload;
}

TEST(PlugSchema, TheCompilerReadsTheFile) {
  QProcess protoc;
  // The descriptor goes to /dev/null because only the exit code matters: protoc has to find the
  // schema and accept it.
  protoc.start(QStringLiteral("protoc"), {QStringLiteral("--proto_path=" TK_PLUG_PROTO_DIR),
                                          QStringLiteral("--descriptor_set_out=/dev/null"),
                                          QStringLiteral("TELLUR_PLUG_MESSAGE.proto")});
  ASSERT_TRUE(protoc.waitForFinished(60000));
  EXPECT_EQ(protoc.exitCode(), 0) << protoc.readAllStandardError().toStdString();
}

TEST(PlugSchema, KeepsItsWireContract) {
  // CmdType 4 is not declared: field 1 varint 4 does not parse.
  COMMAND command;
  EXPECT_FALSE(command.ParseFromString(std::string("\x08\x04", 2)));
  EXPECT_TRUE(command.ParseFromString(std::string("\x08\x07", 2)));

  // Header, then Command on the wire: the oneof keeps the last.
  TELLUR_PLUGIN_MESSAGE header;
  header.set_message(TELLUR_PLUGIN_MESSAGE::HEADER_DATA);
  auto* root = header.mutable_header()->mutable_rootjoin();
  root->set_joinname("Hips");
  root->mutable_offset()->set_x(0);
  root->mutable_offset()->set_y(0);
  root->mutable_offset()->set_z(0);
  const TELLUR_PLUGIN_MESSAGE commandMessage = query(COMMAND::Command_Query_ActorList);
  std::string both = header.SerializeAsString();
  // Parsing joined encodings merges them, and dropping the first two bytes, the tag and value of
  // the message field, leaves the command as the only thing added.
  both += commandMessage.SerializeAsString().substr(2);  // field 4 only
  TELLUR_PLUGIN_MESSAGE parsed;
  ASSERT_TRUE(parsed.ParseFromString(both));
  EXPECT_TRUE(parsed.has_command());
  EXPECT_FALSE(parsed.has_header());

  // 180 floats, each tagged on its own: 900 bytes.
  TellurPlugs::BVH_FRAME frame;
  // Each float takes a tag byte and four data bytes, so 180 * 5 = 900; a packed field would take
  // 723.
  for (int i = 0; i < 180; ++i) frame.add_motiondata(1.F);
  EXPECT_EQ(frame.ByteSizeLong(), 900U);
}

TEST(PlugFraming, FrameMessagesCarryTheFramesValues) {
  std::vector<float> values(186);
  // Distinct multiples of 0.5 are exact in a float, so equality is reliable and a shifted start is
  // visible: with a reference the first value sent is index 6, or 3.0.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) * 0.5F;
  const std::vector<float> two{1.F, 2.F};
  const std::vector<float> six{1, 2, 3, 4, 5, 6};
  // first and count give the slice of source that the message must hold. A frame with a reference
  // loses its leading six values, so 186 become 180 and six become none; a claimed count of 60000
  // yields the two values present.
  struct Case {
    const char* name;
    QByteArray frame;
    const std::vector<float>* source;
    std::size_t first;
    std::size_t count;
  } cases[] = {
      {"with reference", broadcasttest::bvhFrame(values, false, 0, "Char00", true), &values, 6,
       180},
      {"without reference", broadcasttest::bvhFrame(values), &values, 0, 186},
      {"older layout", broadcasttest::bvhFrame(values, true, 0, "Char00", true), &values, 6, 180},
      {"count beyond the frame", broadcasttest::bvhFrame(two, false, 0, "Char00", false, 60000),
       &two, 0, 2},
      {"reference but six values", broadcasttest::bvhFrame(six, false, 0, "Char00", true), &six, 6,
       0},
  };
  VTAdvBvhCompressedMessage encoder;
  for (const Case& c : cases) {
    QByteArray out;
    encoder.encodeBvh(c.frame.constData(), c.frame.size(), &out, 4242);
    ASSERT_TRUE(out.startsWith("CCCC")) << c.name;
    quint32 length = 0;
    std::memcpy(&length, out.constData() + 4, 4);
    // The length field covers the payload only, not the eight header bytes.
    EXPECT_EQ(length, static_cast<quint32>(out.size() - 8)) << c.name;
    TELLUR_PLUGIN_MESSAGE message;
    ASSERT_TRUE(plugcodec::parseFrame(out, &message)) << c.name;
    EXPECT_EQ(message.message(), TELLUR_PLUGIN_MESSAGE::FRAME_DATA);
    // The tag comes from the call's argument, whereas the name comes from the frame.
    EXPECT_EQ(message.frame().actortag(), 4242U);
    EXPECT_EQ(message.frame().actorname(), "Char00");
    const std::vector<float> got(message.frame().motiondata().begin(),
                                 message.frame().motiondata().end());
    const std::vector<float> expected(c.source->begin() + static_cast<long>(c.first),
                                      c.source->begin() + static_cast<long>(c.first + c.count));
    EXPECT_EQ(got, expected) << c.name;
  }
  QByteArray out("stale");
  encoder.encodeBvh("short", 5, &out, 1);
  EXPECT_TRUE(out.isEmpty());
}

TEST(PlugFraming, OneGzipMemberPerMessageWhateverCameBefore) {
  plugcodec::Compressor reused;
  const TELLUR_PLUGIN_MESSAGE list = query(COMMAND::Command_Query_ActorList);
  QByteArray first;
  // A different message goes first, so compression state carried over from it would make second
  // differ from the fresh compressor's output.
  reused.appendCompressed(query(COMMAND::Command_ZeroOutActor, 9), &first);
  QByteArray second;
  reused.appendCompressed(list, &second);
  plugcodec::Compressor fresh;
  QByteArray alone;
  fresh.appendCompressed(list, &alone);
  EXPECT_EQ(second, alone);
  // A gzip member: the magic bytes 1f 8b after the frame header.
  EXPECT_EQ(static_cast<unsigned char>(alone[8]), 0x1F);
  EXPECT_EQ(static_cast<unsigned char>(alone[9]), 0x8B);
}

TEST(PlugRequests, AreReadWhateverPiecesTheyArriveIn) {
  const QByteArray plain = plugcodec::framePlain(query(COMMAND::Command_Query_ActorList));
  QByteArray compressed;
  plugcodec::Compressor().appendCompressed(query(COMMAND::Command_Query_BVH_Header, 5),
                                           &compressed);
  {
    plugcodec::PlugRequestReader reader;
    std::size_t got = 0;
    const QByteArray both = plain + compressed;
    // Most calls complete no request; the reader keeps the partial frame between calls, and
    // pending falls back to 0 once both requests are complete.
    for (int i = 0; i < both.size(); ++i) got += reader.feed(both.mid(i, 1)).size();
    EXPECT_EQ(got, 2U);
    EXPECT_EQ(reader.pending(), 0);
  }
  {
    // A length over the bound followed at once by a good request.
    plugcodec::PlugRequestReader reader;
    // Only the bad header is discarded. Waiting for the 2^31 bytes it announces would swallow the
    // good request behind it.
    const auto requests = reader.feed(frameWith("CCCC", QByteArray(), 0x80000000U) + plain);
    EXPECT_EQ(requests.size(), 1U);
    EXPECT_EQ(reader.dropped(), 1);
  }
  {
    plugcodec::PlugRequestReader reader;
    const auto requests = reader.feed(plain + compressed);
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0]->command().cmdtype(), COMMAND::Command_Query_ActorList);
    EXPECT_EQ(requests[1]->command().actortag(), 5U);
  }
}

TEST(PlugRequests, HostileInputIsDroppedAndTheReaderGoesOn) {
  const QByteArray good = plugcodec::framePlain(query(COMMAND::Command_Query_ActorList));
  const QByteArray bomb = gzip(std::string(64 * 1024 * 1024, '\0'));
  // The compressed form has to fit the request bound; otherwise its length alone would get it
  // rejected and the unpacking would go untested.
  ASSERT_LT(bomb.size(), static_cast<int>(plugcodec::kMaxRequestBytes));
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"length 2^31", frameWith("AAAA", QByteArray(16, 'x'), 0x80000000U)},
      {"length over the bound", frameWith("CCCC", QByteArray(), plugcodec::kMaxRequestBytes + 1)},
      {"gzip bomb", frameWith("CCCC", bomb, static_cast<quint32>(bomb.size()))},
      {"bad magic", QByteArray("XXXXYYYYZZZZ")},
      {"garbage payload", frameWith("AAAA", QByteArray("\xff\xff\xff", 3), 3)},
      {"broken gzip", frameWith("CCCC", QByteArray("\x1f\x8b\x08\x00", 4), 4)},
  };
  for (const Case& c : cases) {
    plugcodec::PlugRequestReader reader;
    EXPECT_TRUE(reader.feed(c.bytes).empty()) << c.name;
    // A damaged input counts as one drop however many bytes it spans, such as the twelve bytes of
    // bad magic.
    EXPECT_EQ(reader.dropped(), 1) << c.name;
    // Up to three bytes may stay, too few to tell whether a four-byte magic begins there.
    EXPECT_LE(reader.pending(), 3) << c.name;
    EXPECT_EQ(reader.feed(good).size(), 1U) << c.name;
  }
}

}  // namespace
