// The frame of the app-comm channel, the same in both directions:
//   offset 0  4 bytes  the marker "AAAA"
//   offset 4  4 bytes  payload length n, unsigned 32-bit little-endian
//   offset 8  n bytes  the payload (one serialised message)
// AppCommFrameReader cuts frames out of a byte stream that arrives in pieces of any size.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace appcomm {

constexpr char kFrameMarker[] = "AAAA";
constexpr int kFrameMarkerSize = 4;
constexpr int kFrameHeaderSize = 8;
// A frame announcing a longer payload ends the connection: no peer of ours sends one, and the
// reader would otherwise buffer whatever length a peer announces.
constexpr std::uint32_t kMaxFramePayload = 16u * 1024u * 1024u;

// The marker, the length and the payload as one block; empty when the payload is too long.
QByteArray encodeFrame(const char* data, unsigned length);

}  // namespace appcomm

class AppCommFrameReader {
 public:
  enum class Next {
    kFrame,      // a payload was taken out
    kWaiting,    // no complete frame is buffered
    kOversized,  // a frame announced more than kMaxFramePayload; the buffer was dropped
  };

  void append(const QByteArray& bytes) { buffer_.append(bytes); }

  // Takes the next complete frame out of the buffer, together with any bytes that came before its
  // marker. Bytes before an incomplete frame stay buffered until it completes. Of bytes without a
  // marker only the last three are kept, since they may begin one.
  Next next(QByteArray& payload);

  int buffered() const { return buffer_.size(); }

 private:
  QByteArray buffer_;
};
