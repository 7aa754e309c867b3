// The record a later copy of the program sends the running one over the single-instance channel,
// little-endian, in one write:
//   "TMSG" | kind (u32: 1 a text, 0 the sibling edition's notice) | size (u32, the whole record)
//   | text in the local 8-bit encoding | NUL
// Texts: "Active" (bring the window to the front), "Open " + a file path, "Self Introduction " + a
// peer name. The reader takes records out of a connection's bytes as they arrive: several in one
// read, or one over several reads.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

QByteArray makeTextMessage(const char* prefix, const QString& text);
QByteArray makeActiveMessage();
QByteArray makeOpenMessage(const QString& path);

struct ProcessMessage {
  std::uint32_t kind = 0;
  QByteArray text;  // without its NUL
};

// One connection's bytes. A record is taken only whole: the 12-byte header, a size from 13 up to
// 64 KiB and the NUL at its end; anything else is garbage, and the connection is not to be read
// further.
class ProcessMessageReader {
 public:
  static constexpr int kHeaderSize = 12;
  static constexpr std::uint32_t kMaxRecordSize = 64 * 1024;

  enum class Result { kIncomplete, kRecord, kGarbage };

  void append(const QByteArray& bytes) { buffer_.append(bytes); }
  // The next whole record, removed from the bytes; kIncomplete while more bytes are due.
  Result take(ProcessMessage& message);

 private:
  QByteArray buffer_;
};
