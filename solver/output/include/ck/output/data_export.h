// Base of every exporter that writes a file while data streams in: it names and creates the
// file, and collects fixed-size records in two large buffers so that the per-frame caller never
// waits for the disk; a short-lived writer thread writes each full buffer while the other fills.
// An exporter is opened, fed and closed inside larger operations (an avatar's export switch, the
// frames of a recording), so its failures go to reportFailure (see ck/base/status.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace ck {

class DataExport {
 public:
  static constexpr int kDefaultBufferSize = 10240000;
  static constexpr int kPathCapacity = 260;
  // Further exports opened within the same second get "_1", "_2", ... before the extension.
  static constexpr int kMaxNameSuffix = 999;

  DataExport();
  // Derived classes close a running export in their own destructors (their records need their
  // own WriteRecord); the base only releases what is left.
  virtual ~DataExport();
  DataExport(const DataExport&) = delete;
  DataExport& operator=(const DataExport&) = delete;

  // Closes a running export, then creates "<folder><baseName>_YYYY-MM-DD-hh-mm-ss.raw" (binary)
  // or ".txt" (text). Returns the full path, or null, failure 3 (no buffers) or 7 (no file)
  // reported.
  // An existing file is never replaced: a taken name gets a numbered suffix. The export runs
  // only once the derived class has written its header (MarkRunning).
  virtual const char* Open(const char* baseName, int binary);
  // Writes the pending records and closes the file; returns at once when no export runs.
  virtual void Close();
  // Copies one record of the export's record size; 0 when no export runs.
  virtual int PushRecord(const void* record);
  // Pushes count floats as one record. The record size chosen at open stays: a shorter array is
  // padded with zeros, a longer one cut, so that the file's lines never shift.
  int PushFloats(const float* values, int count);
  // Pushes length bytes as one record: a shorter block is padded with zeros (a 37-byte packet
  // into a 38-byte record is never read past its end), a longer one cut.
  int PushRecordBytes(const void* data, int length);

  bool IsRunning() const { return running_.load(std::memory_order_acquire) != 0; }
  const char* Path() const { return path_; }
  int RecordSize() const { return recordSize_; }
  // Bytes per record. Ignored while an export runs: a running export keeps its layout.
  void SetRecordSize(int bytes);
  // Folder of the next files, ending in '/' (the manager's working folder); "" for the current
  // folder of the process.
  void SetFolder(const char* folder);
  // Size of each of the two buffers of the next export.
  void SetBufferSize(int bytes);
  // True when a write of the current or last export failed (disk full, for example).
  bool WriteFailed() const { return writeFailed_.load(); }
  // Records taken since the last open; final once that export is closed.
  std::uint64_t RecordCount();
  // Tests: every writer thread start fails as if the system had no thread left.
  void SimulateThreadStartFailure(bool fail) { simulateThreadStartFailure_ = fail; }

 protected:
  // Writes one record to the file; runs on the writer thread or in Close.
  virtual void WriteRecord(const void* record, int size) = 0;
  // Writes count records lying back to back; one call per buffer. Binary exporters override it
  // with a single write.
  virtual void WriteRecords(const std::uint8_t* records, int count, int size);

  std::FILE* File() const { return file_; }
  // The derived open has written its header: records are accepted from now on.
  void MarkRunning();
  // Undoes a base open whose derived steps failed: the file is closed and deleted, the buffers
  // freed; failure 7 is reported.
  void AbortOpen();
  // A second file the derived class makes next to the export, named like it with this
  // extension ("bvh"); a name is taken only when that file's name is free too.
  void SetCompanionExtension(const char* extension) { companionExtension_ = extension; }
  // Keeps the system's reason of the first failure (errno as it is now) for the failure that the
  // close reports, whichever thread wrote.
  void NoteWriteFailure();

  enum class CloseResult { kNotRunning, kClosed, kFailed };
  // The base close. kFailed (failure 7 reported) when a write failed or no file was open.
  CloseResult CloseExport();

 private:
  bool AllocateBuffers();
  void FreeBuffers();
  bool CreateExportFile(const char* baseName, bool binary);
  void SwitchBuffers();
  void StartWriterThread(std::uint8_t* buffer, int length);
  void JoinWriter();
  void WriterThreadMain(std::uint8_t* buffer, int length, int recordSize);
  void WriteBuffer(std::uint8_t* buffer, int length, int recordSize);
  int Push(const void* data, int length, bool wholeRecord);

  std::FILE* file_ = nullptr;
  int currentIsA_ = 1;
  int bufferSize_ = kDefaultBufferSize;
  std::uint8_t* fill_ = nullptr;
  std::uint8_t* end_ = nullptr;
  std::unique_ptr<std::uint8_t[]> bufferA_;
  std::unique_ptr<std::uint8_t[]> bufferB_;
  std::unique_ptr<std::thread> writer_;
  std::atomic<int> running_{0};
  char path_[kPathCapacity] = {};
  int recordSize_ = 0;
  std::uint64_t recordCount_ = 0;
  char folder_[kPathCapacity] = {};
  const char* companionExtension_ = nullptr;
  std::atomic<bool> writeFailed_{false};
  std::atomic<int> writeErrno_{0};  // set with the first failed write
  bool simulateThreadStartFailure_ = false;
  // Serialises pushes on the frame thread against a close or open from the client's thread.
  std::mutex mutex_;
};

}  // namespace ck
