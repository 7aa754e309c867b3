/*
 * Lets protobuf write into and read from a QByteArray without a buffer in between.
 */
#include "broadcastex/zero_copy_streams.h"

#include <algorithm>

bool QByteArrayZeroCopyOutputStream::Next(void** data, int* size) {
  const int used = array_->size();
  int capacity = array_->capacity();
  // A full array doubles, from at least 2048 bytes: 3000 used bytes ask for 6000.
  if (capacity <= used) {
    capacity = std::max(used * 2, 2048);
    array_->reserve(capacity);
    capacity = array_->capacity();
  }
  // The whole capacity counts as used until BackUp takes off what was not written.
  array_->resize(capacity);
  *data = array_->data() + used;
  *size = capacity - used;
  return true;
}

void QByteArrayZeroCopyOutputStream::BackUp(int count) { array_->resize(array_->size() - count); }

bool QByteArrayZeroCopyInputStream::Next(const void** data, int* size) {
  if (position_ >= array_.size()) return false;
  *data = array_.constData() + position_;
  *size = array_.size() - position_;
  position_ = array_.size();
  return true;
}

void QByteArrayZeroCopyInputStream::BackUp(int count) { position_ -= count; }

bool QByteArrayZeroCopyInputStream::Skip(int count) {
  const int left = array_.size() - position_;
  // Skipping 12 with 10 left stops at the end and returns false.
  position_ += std::min(count, left);
  return count <= left;
}
