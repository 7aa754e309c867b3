/*
 * Builds and parses framed text messages. A record is a four-byte magic, kind and total size as
 * little-endian 32-bit numbers, then the text and a closing NUL. The make functions write kind 1,
 * while take reads one record per call from the front of the buffer.
 */
#include "host/process_message.h"

#include <QtEndian>

namespace {

const char kMagic[] = "TMSG";

QByteArray record(std::uint32_t kind, const QByteArray& text) {
  // The size covers header, text and NUL: "Active" gives 12 + 6 + 1 = 19.
  const auto size = static_cast<std::uint32_t>(ProcessMessageReader::kHeaderSize + text.size() + 1);
  QByteArray bytes(kMagic, 4);
  char number[4];
  qToLittleEndian(kind, number);
  bytes.append(number, 4);
  qToLittleEndian(size, number);
  bytes.append(number, 4);
  bytes.append(text);
  bytes.append('\0');
  return bytes;
}

}  // namespace

QByteArray makeTextMessage(const char* prefix, const QString& text) {
  return record(1, QByteArray(prefix) + text.toLocal8Bit());
}

QByteArray makeActiveMessage() { return record(1, "Active"); }

QByteArray makeOpenMessage(const QString& path) { return makeTextMessage("Open ", path); }

ProcessMessageReader::Result ProcessMessageReader::take(ProcessMessage& message) {
  if (buffer_.size() < kHeaderSize) {
    // A foreign magic is garbage at once; a true one waits for the rest of its header.
    return QByteArray(kMagic, 4).startsWith(buffer_.left(4)) ? Result::kIncomplete
                                                             : Result::kGarbage;
  }
  if (!buffer_.startsWith(kMagic)) return Result::kGarbage;
  const auto kind = qFromLittleEndian<std::uint32_t>(buffer_.constData() + 4);
  const auto size = qFromLittleEndian<std::uint32_t>(buffer_.constData() + 8);
  // Checked before waiting for more bytes, so an oversized claim fails at once. The lower bound
  // leaves room for the NUL.
  if (size <= kHeaderSize || size > kMaxRecordSize) return Result::kGarbage;
  if (static_cast<std::uint32_t>(buffer_.size()) < size) return Result::kIncomplete;
  if (buffer_.at(static_cast<int>(size) - 1) != '\0') return Result::kGarbage;
  message.kind = kind;
  message.text = buffer_.mid(kHeaderSize, static_cast<int>(size) - kHeaderSize - 1);
  // The text ends at its first NUL, as a C text does.
  const int end = message.text.indexOf('\0');
  if (end >= 0) message.text.truncate(end);
  // Only a complete record is consumed. Garbage and incomplete input stay in the buffer.
  buffer_.remove(0, static_cast<int>(size));
  return Result::kRecord;
}
