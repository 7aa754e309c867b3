/*
 * Writes a binary recording. Open gets a file from the base class, writes a header with one setup
 * block per avatar, and calls MarkRunning only once that header is out; a failed header goes
 * through AbortOpen instead. Records are then appended as the bytes they arrive in, without
 * conversion. Close also runs from the destructor, so an export dropped without an explicit call
 * is still closed.
 */
#include "ck/output/data_export_raw_data.h"

#include <cstdio>

#include "ck/base/library_log.h"
#include "platform/file_system.h"

namespace ck {

DataExportRawData::DataExportRawData() = default;

DataExportRawData::~DataExportRawData() { Close(); }

const char* DataExportRawData::Open(const char* baseName, int suitType,
                                    const std::vector<const AvatarSetupRecord*>& avatars) {
  if (DataExport::Open(baseName, 1) == nullptr) return nullptr;
  if (!WriteHeader(suitType, avatars)) {
    AbortOpen();
    return nullptr;
  }
  MarkRunning();
  return Path();
}

bool DataExportRawData::WriteHeader(int suitType,
                                    const std::vector<const AvatarSetupRecord*>& avatars) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  RawHeaderFields fields;
  fields.version = libraryVersion();
  fields.recordTime = makeRawRecordTime();
  fields.avatarCount = static_cast<int>(avatars.size());
  fields.recordSize = RecordSize();
  fields.suitType = suitType;
  appendRawHeaderStart(out, fields);
  for (const AvatarSetupRecord* record : avatars) appendRawAvatarBlock(out, *record);
  // The header is built in memory first, so one length comparison covers all of it. The flush
  // makes a write error surface in Open, before the export runs.
  std::FILE* file = File();
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

void DataExportRawData::WriteRecord(const void* record, int size) {
  const auto length = static_cast<std::size_t>(size);
  // A short write is not reported to the caller, only noted through NoteWriteFailure.
  if (std::fwrite(record, 1, length, File()) != length) NoteWriteFailure();
}

void DataExportRawData::WriteRecords(const std::uint8_t* records, int count, int size) {
  // The records must lie back to back and count * size must fit an int: 3 records of 40 bytes
  // become one write of 120.
  WriteRecord(records, count * size);
}

void DataExportRawData::Close() {
  if (IsRunning()) {
    char folder[256];
    platform::currentFolder(folder, sizeof folder);
    logDebugLine("In DataExportRawData::Close():");
    logDebugLine("GetCurrentDirectory is: %s", folder);
    logDebugLine("fname is:%s", Path());
  }
  // A recording that ends before its first record holds its header alone, which no reader takes
  // for a recording: it leaves no file behind. No record can come once the export is closed.
  if (CloseExport() != CloseResult::kNotRunning && RecordCount() == 0) {
    platform::removeFile(Path());
  }
}

}  // namespace ck
