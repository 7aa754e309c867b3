/*
 * Writes fixed-size records to a newly created, time-stamped file through two buffers: callers
 * fill one while a writer thread saves the other. Open creates the file and the buffers, after
 * which the derived class sets the record size and calls MarkRunning to admit records, or
 * AbortOpen to drop the file. CloseExport stops the pushes, waits for the writer and saves the
 * rest. The writer does not take mutex_; joining it is what makes its buffer and the file
 * available again.
 */
#include "ck/output/data_export.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "ck/base/status.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace ck {

DataExport::DataExport() = default;

DataExport::~DataExport() {
  // A derived destructor has closed the export; should one not have, nothing can be formatted
  // any more, so only the resources go.
  JoinWriter();
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

// Ignored while running, because the records already buffered are cut up by this size when they
// are written.
void DataExport::SetRecordSize(int bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (IsRunning()) return;
  recordSize_ = bytes > 0 ? bytes : 0;
}

// The base name is appended directly, so the folder must end with its own separator. A path that
// is too long is cut to fit.
void DataExport::SetFolder(const char* folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::snprintf(folder_, sizeof folder_, "%s", folder != nullptr ? folder : "");
}

void DataExport::SetBufferSize(int bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bytes > 0) bufferSize_ = bytes;
}

const char* DataExport::Open(const char* baseName, int binary) {
  // Close locks mutex_ itself, and a std::mutex cannot be locked twice by one thread, so this
  // comes before the lock.
  if (IsRunning()) Close();
  std::lock_guard<std::mutex> lock(mutex_);
  // The writer must have ended before the buffer it reads is freed.
  JoinWriter();
  FreeBuffers();
  writeFailed_ = false;
  recordCount_ = 0;
  writeErrno_ = 0;
  path_[0] = '\0';
  if (!AllocateBuffers()) {
    reportFailure(Status::Failure(kErrAllocation));
    return nullptr;
  }
  if (baseName == nullptr || !CreateExportFile(baseName, binary != 0)) {
    FreeBuffers();
    path_[0] = '\0';
    reportFailure(Status::Failure(kErrOpenFile));
    return nullptr;
  }
  return path_;
}

bool DataExport::AllocateBuffers() {
  bufferA_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bufferSize_)]);
  bufferB_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bufferSize_)]);
  if (!bufferA_ || !bufferB_) {
    FreeBuffers();
    return false;
  }
  currentIsA_ = 1;
  fill_ = bufferA_.get();
  end_ = fill_ + bufferSize_;
  return true;
}

void DataExport::FreeBuffers() {
  bufferA_.reset();
  bufferB_.reset();
  fill_ = nullptr;
  end_ = nullptr;
}

// Never overwrites a file: it tries the plain stem, then stem_1, stem_2 and so on up to
// kMaxNameSuffix. On failure errno tells the reason.
bool DataExport::CreateExportFile(const char* baseName, bool binary) {
  const platform::LocalTime t = platform::localTimeNow();
  char stem[kPathCapacity];
  const int stemLength =
      std::snprintf(stem, sizeof stem, "%s%s_%04d-%02d-%02d-%02d-%02d-%02d", folder_, baseName,
                    t.year, t.month, t.day, t.hour, t.minute, t.second);
  if (stemLength < 0 || stemLength >= kPathCapacity) {
    errno = ENAMETOOLONG;
    return false;
  }
  const char* extension = binary ? ".raw" : ".txt";
  for (int suffix = 0; suffix <= kMaxNameSuffix; ++suffix) {
    char numbered[kPathCapacity];
    int length = suffix == 0 ? std::snprintf(numbered, sizeof numbered, "%s", stem)
                             : std::snprintf(numbered, sizeof numbered, "%s_%d", stem, suffix);
    char candidate[kPathCapacity];
    if (length >= 0 && length < kPathCapacity) {
      length = std::snprintf(candidate, sizeof candidate, "%s%s", numbered, extension);
    }
    if (length < 0 || length >= kPathCapacity) {
      errno = ENAMETOOLONG;
      return false;
    }
    if (companionExtension_ != nullptr) {
      char companion[kPathCapacity];
      const int companionLength =
          std::snprintf(companion, sizeof companion, "%s.%s", numbered, companionExtension_);
      if (companionLength < 0 || companionLength >= kPathCapacity) {
        errno = ENAMETOOLONG;
        return false;
      }
      // A number is also passed over when only the companion name is taken, so that both files can
      // share one stem.
      if (platform::nameTaken(companion)) continue;
    }
    std::FILE* file = platform::createNewFile(candidate, binary);
    if (file != nullptr) {
      file_ = file;
      std::memcpy(path_, candidate, static_cast<std::size_t>(length) + 1);
      return true;
    }
    // Only a taken name is worth another number; other errors end the search.
    if (errno != EEXIST) return false;
  }
  return false;
}

// Until this point pushes return 0, which lets the derived class write its header first without
// records getting in between.
void DataExport::MarkRunning() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ != nullptr && fill_ != nullptr) running_.store(1, std::memory_order_release);
}

void DataExport::AbortOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = 0;
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
    // The file holds no records yet, so it is deleted; path_ is cleared only afterwards because it
    // is needed here.
    platform::removeFile(path_);
  }
  path_[0] = '\0';
  FreeBuffers();
  reportFailure(Status::Failure(kErrOpenFile));
}

void DataExport::Close() { CloseExport(); }

DataExport::CloseResult DataExport::CloseExport() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!IsRunning()) return CloseResult::kNotRunning;
  running_.store(0, std::memory_order_release);
  // The last full buffer must be on file before the partly filled one follows, or the records
  // would be out of order.
  JoinWriter();
  bool ok = false;
  if (file_ != nullptr) {
    std::uint8_t* current = currentIsA_ ? bufferA_.get() : bufferB_.get();
    WriteBuffer(current, static_cast<int>(fill_ - current), recordSize_);
    // Closing flushes what the stream still holds, so an error here also means lost data.
    if (std::fclose(file_) != 0) NoteWriteFailure();
    file_ = nullptr;
    ok = !writeFailed_;
  }
  FreeBuffers();
  if (!ok) {
    if (writeErrno_ != 0) errno = writeErrno_;  // the reason the write failed, not the close's
    reportFailure(Status::Failure(kErrOpenFile));
  }
  return ok ? CloseResult::kClosed : CloseResult::kFailed;
}

int DataExport::PushRecord(const void* record) { return Push(record, 0, true); }

int DataExport::PushFloats(const float* values, int count) {
  if (values == nullptr || count < 0) return 0;
  return Push(values, count * static_cast<int>(sizeof(float)), false);
}

int DataExport::PushRecordBytes(const void* data, int length) {
  if (data == nullptr || length < 0) return 0;
  return Push(data, length, false);
}

// Stores exactly one record: longer data is cut and shorter data padded with zeros, so 12 bytes in
// a 16-byte record are followed by 4 zeros. Returns the record size, or 0 when nothing was taken.
int DataExport::Push(const void* data, int length, bool wholeRecord) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!IsRunning() || recordSize_ <= 0 || recordSize_ > bufferSize_) return 0;
  if (wholeRecord) length = recordSize_;
  // Switching before a record that does not fit keeps records whole: a buffer of 100 bytes takes
  // three records of 30, and the fourth opens the other buffer.
  if (end_ - fill_ < recordSize_) SwitchBuffers();
  const int copied = length < recordSize_ ? length : recordSize_;
  std::memcpy(fill_, data, static_cast<std::size_t>(copied));
  if (copied < recordSize_) {
    std::memset(fill_ + copied, 0, static_cast<std::size_t>(recordSize_ - copied));
  }
  fill_ += recordSize_;
  ++recordCount_;
  return recordSize_;
}

std::uint64_t DataExport::RecordCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return recordCount_;
}

void DataExport::SwitchBuffers() {
  std::uint8_t* full = currentIsA_ ? bufferA_.get() : bufferB_.get();
  const int length = static_cast<int>(fill_ - full);
  currentIsA_ = currentIsA_ ? 0 : 1;
  fill_ = currentIsA_ ? bufferA_.get() : bufferB_.get();
  end_ = fill_ + bufferSize_;
  // Joins the writer of the buffer that has just become current before it is filled again.
  StartWriterThread(full, length);
}

void DataExport::StartWriterThread(std::uint8_t* buffer, int length) {
  // At most one writer exists at a time. If the disk is slower than the pushes, the caller waits
  // here with mutex_ held, and other pushes wait too.
  JoinWriter();
  try {
    if (simulateThreadStartFailure_) throw std::system_error(EAGAIN, std::generic_category());
    // The record size is passed by value, so the thread does not read the guarded member.
    writer_ = std::make_unique<std::thread>(&DataExport::WriterThreadMain, this, buffer, length,
                                            recordSize_);
  } catch (const std::exception&) {
    // Without a thread the records are written here, late but not lost.
    writer_.reset();
    reportFailure(Status::Failure(kErrThreadStart));
    WriteBuffer(buffer, length, recordSize_);
  }
}

void DataExport::JoinWriter() {
  if (writer_ && writer_->joinable()) writer_->join();
  writer_.reset();
}

void DataExport::WriterThreadMain(std::uint8_t* buffer, int length, int recordSize) {
  WriteBuffer(buffer, length, recordSize);
}

void DataExport::WriteBuffer(std::uint8_t* buffer, int length, int recordSize) {
  if (file_ == nullptr || buffer == nullptr || recordSize <= 0) return;
  // Whole records only; a remainder smaller than one record would be dropped.
  const int count = length / recordSize;
  if (count > 0) WriteRecords(buffer, count, recordSize);
  // Flushing after each buffer brings a full disk to light during the export, not just at its end.
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) NoteWriteFailure();
}

void DataExport::NoteWriteFailure() {
  // Keeps the first error only. errno belongs to the thread that failed, so it is copied for
  // CloseExport to hand on after the join.
  if (!writeFailed_.exchange(true)) writeErrno_ = errno;
}

void DataExport::WriteRecords(const std::uint8_t* records, int count, int size) {
  for (int i = 0; i < count; ++i) WriteRecord(records + static_cast<std::size_t>(i) * size, size);
}

}  // namespace ck
