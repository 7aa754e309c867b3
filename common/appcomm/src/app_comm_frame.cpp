/*
 * Wraps payloads as marker, four-byte size and data, and cuts them back out of a byte buffer that
 * may hold partial frames or stray bytes.
 */
#include "appcomm/app_comm_frame.h"

#include <QtEndian>

namespace appcomm {

QByteArray encodeFrame(const char* data, unsigned length) {
  // Empty means refusal only: a zero-length payload still yields marker and size.
  if (length > kMaxFramePayload) return QByteArray();
  QByteArray frame;
  frame.reserve(kFrameHeaderSize + static_cast<int>(length));
  frame.append(kFrameMarker, kFrameMarkerSize);
  char size[4];
  qToLittleEndian<quint32>(length, size);
  frame.append(size, sizeof size);
  if (length > 0) frame.append(data, static_cast<int>(length));
  return frame;
}

}  // namespace appcomm

AppCommFrameReader::Next AppCommFrameReader::next(QByteArray& payload) {
  using appcomm::kFrameHeaderSize;
  using appcomm::kFrameMarkerSize;
  if (buffer_.size() < kFrameMarkerSize) return Next::kWaiting;
  const int start = buffer_.indexOf(appcomm::kFrameMarker);
  if (start < 0) {
    // The last bytes may be the start of a marker cut between two reads, so they stay.
    buffer_.remove(0, buffer_.size() - (kFrameMarkerSize - 1));
    return Next::kWaiting;
  }
  if (buffer_.size() - start < kFrameHeaderSize) return Next::kWaiting;
  const quint32 length = qFromLittleEndian<quint32>(buffer_.constData() + start + kFrameMarkerSize);
  if (length > appcomm::kMaxFramePayload) {
    buffer_.clear();
    return Next::kOversized;
  }
  const int end = start + kFrameHeaderSize + static_cast<int>(length);
  if (buffer_.size() < end) return Next::kWaiting;
  payload = buffer_.mid(start + kFrameHeaderSize, static_cast<int>(length));
  // Also drops stray bytes before the marker; later frames stay for the next call.
  buffer_.remove(0, end);
  return Next::kFrame;
}
