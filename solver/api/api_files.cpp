// Exports of the file exports and of the raw recordings' summary.
#include <mutex>

#include "CkLib.h"
#include "api/library_frame.h"
#include "core/avatar.h"
#include "output/raw_file_reader.h"

using namespace ck;

namespace {

// The summary reader lives as long as the library is loaded; each call replaces the record
// returned by the previous one. The lock keeps two callers from tearing the reader apart.
RawFileReader& sharedRawFileReader() {
  static RawFileReader reader;
  return reader;
}
std::mutex g_rawFileReaderMutex;

}  // namespace

extern "C" {

CKLIB_API const char* CkExportBvhData(int avatar) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  return a != nullptr ? a->ControlBvhExport(0) : nullptr;
}

CKLIB_API void CkStopExportBvhData(int avatar) {
  clearLastError();
  if (Avatar* a = requireAvatar(avatar)) a->ControlBvhExport(1);
}

CKLIB_API const char* CkExportCalculationData(int avatar) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  return a != nullptr ? a->ControlCalculationExport(0) : nullptr;
}

CKLIB_API void CkStopExportCalculationData(int avatar) {
  clearLastError();
  if (Avatar* a = requireAvatar(avatar)) a->ControlCalculationExport(1);
}

CKLIB_API const char* CkExportRawDataTxt(int avatar, int sensorId) {
  clearLastError();
  Avatar* a = requireAvatar(avatar);
  if (a == nullptr) return nullptr;
  if (!g_manager->SensorIdInAvatarBlock(avatar, sensorId)) {
    setLastError(kErrSensorIdRange);
    return nullptr;
  }
  return a->ControlRawTextExport(0, sensorId);
}

CKLIB_API void CkStopExportRawDataTxt(int avatar) {
  clearLastError();
  if (Avatar* a = requireAvatar(avatar)) a->ControlRawTextExport(1, 0);
}

CKLIB_API const char* CkExportRawData(void) {
  clearLastError();
  MultiAvatarManager* manager = requireManager();
  if (manager == nullptr) return nullptr;
  return manager->StartRawExport();
}

CKLIB_API void CkStopExportRawData(void) {
  clearLastError();
  MultiAvatarManager* manager = requireManager();
  if (manager != nullptr) manager->StopRawExport();
}

CKLIB_API const RawFileInfo* CkGetRawFileInfo(const char* path) {
  clearLastError();
  std::lock_guard<std::mutex> lock(g_rawFileReaderMutex);
  RawFileReader& reader = sharedRawFileReader();
  reader.NewInfo();
  if (!reader.ReadHeader(path)) return nullptr;
  return reader.Info();
}

}  // extern "C"
