// The manager's raw recording: every packet routed to an avatar, with its avatar index, goes to
// "RawData" (one avatar) or "RawData_Multi_Avatar" in the working folder, the avatars' set-ups
// in front. The manager owns it and calls it under its frame road lock.
#pragma once

#include <cstdint>

#include "ck/output/data_export_raw_data.h"

namespace ck {

class MultiAvatarManager;

class RawRecording {
 public:
  explicit RawRecording(MultiAvatarManager& manager) : manager_(manager) {}
  RawRecording(const RawRecording&) = delete;
  RawRecording& operator=(const RawRecording&) = delete;

  // A recording that runs is finalised first: its file keeps every record up to now. The path,
  // or null with the exporter's failure reported. Throws std::bad_alloc, with nothing changed,
  // when the avatars' set-ups do not fit in memory.
  const char* StartRawExport();
  void StopRawExport() { exporter_.Close(); }

  bool IsRunning() const { return exporter_.IsRunning(); }
  // One routed record (packet and avatar index), when a recording runs.
  void Push(const std::uint8_t* routedRecord) {
    if (exporter_.IsRunning()) exporter_.PushRecord(routedRecord);
  }
  DataExportRawData& Exporter() { return exporter_; }

 private:
  MultiAvatarManager& manager_;
  DataExportRawData exporter_;
};

}  // namespace ck
