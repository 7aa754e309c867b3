// The Bvh and Calc channels' encoders over frames of both BVH layouts and calculation frames.
#include <gtest/gtest.h>

#include "broadcastex/motion_socket_encoder.h"
#include "frames.h"

namespace {

using broadcasttest::bvhFrame;
using broadcasttest::calcFrame;

struct TextCase {
  const char* name;
  QByteArray frame;
  bool calculation;
  QByteArray expected;
};

TEST(TextEncoder, PrintsEachFrameAsItsChannelSays) {
  QByteArray unknown = bvhFrame({1.5F});
  // The version field at offset 2 gets a value the encoder does not know, which must print as the
  // bare terminator rather than as guessed values.
  broadcasttest::put<std::uint32_t>(unknown, 2, 0x02000000);
  // BVH values print with two decimals, so 0.0051 becomes 0.01, and calculation values with up to
  // six significant digits. A value count larger than the frame holds is cut to what is there: 500
  // claimed with one present prints one.
  const TextCase cases[] = {
      {"two values", bvhFrame({1.5F, -2.F}), false, "0 Char00 1.50 -2.00 ||"},
      {"older layout", bvhFrame({1.5F, -2.F}, true, 3, "Bob"), false, "3 Bob 1.50 -2.00 ||"},
      {"no values", bvhFrame({}), false, "0 Char00 ||"},
      {"unknown version", unknown, false, "||"},
      {"two decimals", bvhFrame({2.344F, 0.0051F}), false, "0 Char00 2.34 0.01 ||"},
      {"count beyond the frame", bvhFrame({1.F}, false, 0, "Char00", false, 500), false,
       "0 Char00 1.00 ||"},
      {"count beyond, older", bvhFrame({1.F}, true, 0, "Char00", false, 1L << 30), false,
       "0 Char00 1.00 ||"},
      {"short frame", QByteArray(20, '\x01'), false, "||"},
      {"name of 32 bytes", bvhFrame({}, false, 1, std::string(32, 'n')), false,
       QByteArray("1 ") + QByteArray(32, 'n') + " ||"},
      {"calculation", calcFrame({1.5F, -2.F}), true, "1.5 -2 \n"},
      {"calculation, six digits", calcFrame({3.14159265F}), true, "3.14159 \n"},
      {"calculation, no values", calcFrame({}), true, "\n"},
      {"calculation, count beyond", calcFrame({4.F}, 9999), true, "4 \n"},
  };
  VTMotionSocketTextEncoder encoder;
  for (const TextCase& c : cases) {
    // The old content has to vanish, since the encoder replaces the output instead of appending.
    // The actor argument 77 does not show up in the expected texts; the number printed comes from
    // the frame.
    QByteArray out("stale");
    if (c.calculation)
      encoder.encodeCalc(c.frame.constData(), c.frame.size(), &out);
    else
      encoder.encodeBvh(c.frame.constData(), c.frame.size(), &out, 77);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(BinaryEncoder, PassesFramesUnchangedInBothLayouts) {
  VTMotionSocketBinaryEncoder encoder;
  for (const QByteArray& frame :
       {bvhFrame({1.F, 2.F}), bvhFrame({1.F, 2.F}, true), bvhFrame({}), calcFrame({5.F})}) {
    QByteArray out("stale");
    encoder.encodeBvh(frame.constData(), frame.size(), &out, 1);
    EXPECT_EQ(out, frame);
    encoder.encodeCalc(frame.constData(), frame.size(), &out);
    EXPECT_EQ(out, frame);
  }
  QByteArray out("stale");
  // A null frame of size 0 still has to clear the output.
  encoder.encodeBvh(nullptr, 0, &out, 0);
  EXPECT_TRUE(out.isEmpty());
}

}  // namespace
