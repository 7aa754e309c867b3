// Zero-copy adapters between QByteArray and the protocol-buffer library's streams. Each is used by
// one thread at a time.
#pragma once

#include <google/protobuf/io/zero_copy_stream.h>

#include <QByteArray>

// Appends to a byte array: Next hands out its free capacity, growing a full array to twice its
// size or to 2048 bytes, whichever is larger; BackUp gives unused bytes back.
class QByteArrayZeroCopyOutputStream : public google::protobuf::io::ZeroCopyOutputStream {
 public:
  explicit QByteArrayZeroCopyOutputStream(QByteArray* array) : array_(array) {}
  bool Next(void** data, int* size) override;
  void BackUp(int count) override;
  int64_t ByteCount() const override { return array_->size(); }

 private:
  QByteArray* array_;
};

// Reads a byte array from a position: Next hands out the whole unread rest at once.
class QByteArrayZeroCopyInputStream : public google::protobuf::io::ZeroCopyInputStream {
 public:
  explicit QByteArrayZeroCopyInputStream(const QByteArray& array) : array_(array) {}
  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64_t ByteCount() const override { return position_; }

 private:
  const QByteArray& array_;
  int position_ = 0;
};
