// Records the incoming device stream: a header with every avatar's set-up, then each routed
// 38-byte record (the packet and its avatar index) in arrival order.
#pragma once

#include <vector>

#include "ck/output/data_export.h"
#include "ck/output/raw_file_format.h"

namespace ck {

class DataExportRawData : public DataExport {
 public:
  DataExportRawData();
  ~DataExportRawData() override;

  // Base open in binary, then the header: the avatar count, the suit type and one block per
  // record given (in avatar order). The record size is set by the caller first.
  const char* Open(const char* baseName, int suitType,
                   const std::vector<const AvatarSetupRecord*>& avatars);
  // Closes the file; a recording that took no record is deleted (its header alone is no
  // recording any reader takes).
  void Close() override;

 protected:
  void WriteRecord(const void* record, int size) override;
  void WriteRecords(const std::uint8_t* records, int count, int size) override;

 private:
  using DataExport::Open;
  bool WriteHeader(int suitType, const std::vector<const AvatarSetupRecord*>& avatars);
};

}  // namespace ck
