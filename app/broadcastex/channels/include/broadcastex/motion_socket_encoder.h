// Encoders turn one of the library's output frames into the block of bytes a broadcast channel
// sends. They keep nothing between frames; the worker thread lends one binary and one text
// encoder to the Bvh and Calc pipes, and the AdvBvh pipe owns its own message encoder.
//
// Frames are read through the shared data-frame reader: both BVH header layouts are accepted,
// frames under 64 bytes give no values, and a count larger than the frame holds is cut to
// (size - 64) / 4 values. Any thread; an encoder is used by one thread at a time.
#pragma once

#include <QByteArray>

class IMotionSocketEncoder {
 public:
  virtual ~IMotionSocketEncoder() = default;
  // Replaces *out with the block for a BVH data frame.
  virtual void encodeBvh(const char* frame, int size, QByteArray* out, unsigned actorTag) = 0;
  // Replaces *out with the block for a calculation data frame.
  virtual void encodeCalc(const char* frame, int size, QByteArray* out) = 0;
};

// The frame byte for byte, header and values; the actor tag is not used.
class VTMotionSocketBinaryEncoder : public IMotionSocketEncoder {
 public:
  void encodeBvh(const char* frame, int size, QByteArray* out, unsigned actorTag) override;
  void encodeCalc(const char* frame, int size, QByteArray* out) override;
};

// BVH: "avatar name " then each value with two decimals and a blank, then "||"; a frame of an
// unknown layout gives "||". Calculation: each value with six significant digits and a blank,
// then a line break.
class VTMotionSocketTextEncoder : public IMotionSocketEncoder {
 public:
  void encodeBvh(const char* frame, int size, QByteArray* out, unsigned actorTag) override;
  void encodeCalc(const char* frame, int size, QByteArray* out) override;
};
