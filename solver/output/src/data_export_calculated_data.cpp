/*
 * Exports calculated frames as tab-separated text, one line per record, below a header that names
 * the columns. Open fixes the number of values, sizes the records and the line buffer to match,
 * writes the header and only then lets records in. After that the base class passes each buffered
 * record to WriteRecord, normally on its writer thread.
 */
#include "ck/output/data_export_calculated_data.h"

#include <cmath>
#include <cstdio>

namespace ck {
namespace {

// "%0.4f\t" of any float: 39 digits, sign, point, four decimals and the tab.
constexpr int kMaxValueText = 64;

}  // namespace

DataExportCalculatedData::DataExportCalculatedData() = default;

DataExportCalculatedData::~DataExportCalculatedData() { Close(); }

void DataExportCalculatedData::SetEnabledPropCount(int count) {
  enabledProps_ = count < 0 ? 0 : (count > kMaxProps ? kMaxProps : count);
}

const char* DataExportCalculatedData::Open(const char* baseName, int binary) {
  const char* path = DataExport::Open(baseName, binary);
  if (path == nullptr) return nullptr;
  // Held for the whole export, so that record size, line buffer and the loop in WriteRecord agree.
  exportValueCount_ = ValueCount(BoneCount());
  SetRecordSize(exportValueCount_ * static_cast<int>(sizeof(float)));
  // Room for the longest text of each value, plus the line break and a spare byte.
  line_.assign(static_cast<std::size_t>(exportValueCount_) * kMaxValueText + 2, '\0');
  if (!WriteHeader()) {
    // Without a complete header the columns could not be told apart, so the file is removed.
    AbortOpen();
    return nullptr;
  }
  MarkRunning();
  return Path();
}

bool DataExportCalculatedData::WriteHeader() {
  std::FILE* file = File();
  std::fprintf(file, "Zd:\t%0.4f\t%0.4f\t%0.4f\n", static_cast<double>(forward_.x()),
               static_cast<double>(forward_.y()), static_cast<double>(forward_.z()));
  std::fprintf(file, "bones:\t%d\n", BoneCount());
  std::fputs("\n\n\n", file);
  for (int i = 1; i <= BoneCount(); ++i) {
    std::fprintf(file,
                 "%02d-X-x\t%02d-X-y\t%02d-X-z\t%02d-V-x\t%02d-V-y\t%02d-V-z\t%02d-Q-s\t%02d-Q-x\t"
                 "%02d-Q-y\t%02d-Q-z\t%02d-A-x\t%02d-A-y\t%02d-A-z\t%02d-W-x\t%02d-W-y\t%02d-W-z\t",
                 i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i);
    // The two contact columns follow this bone's sixteen, so their place must agree with
    // kFirstContactValue, where WriteRecord expects the flags.
    if (i == kContactBoneCount) std::fputs("contactL\tcontactR\t", file);
  }
  std::fputs("\n", file);
  // The flush makes a failed header write show up now, while Open can still report it.
  return std::fflush(file) == 0 && std::ferror(file) == 0;
}

void DataExportCalculatedData::WriteRecord(const void* record, int) {
  const float* values = static_cast<const float*>(record);
  char* out = line_.data();
  for (int i = 0; i < exportValueCount_; ++i) {
    const float v = values[i];
    // Contacts are printed as flags: zero gives 0 and any other value, NaN included, gives 1.
    if (i == kFirstContactValue || i == kFirstContactValue + 1) {
      out += std::snprintf(out, kMaxValueText, "%s", (v != 0.0f || std::isnan(v)) ? "1\t" : "0\t");
    } else {
      out += std::snprintf(out, kMaxValueText, "%0.4f\t", static_cast<double>(v));
    }
  }
  *out++ = '\n';
  // The line goes out in one write, and a short count marks the export as failed.
  const std::size_t length = static_cast<std::size_t>(out - line_.data());
  if (std::fwrite(line_.data(), 1, length, File()) != length) NoteWriteFailure();
}

}  // namespace ck
