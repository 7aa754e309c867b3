// Exports of the file exports and of the raw recordings' summary.
#include <optional>

#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/output/raw_file_reader.h"
#include "ck/session/avatar.h"

using namespace ck;

namespace {

// Each thread has a summary reader of its own: the record a call returns stays valid until the
// same thread calls again, whatever other threads read meanwhile.
RawFileReader& threadRawFileReader() {
  thread_local RawFileReader reader;
  return reader;
}

}  // namespace

extern "C" {

// A BVH export's last step copies all its lines behind the header: it runs after the hold, so
// that frames of every avatar go on meanwhile.
CKLIB_API const char* CkExportBvhData(int avatar) {
  return atBoundary<const char*>(nullptr, [&]() -> const char* {
    std::optional<BvhFileFinish> previous;
    const char* path = nullptr;
    {
      const ExportHold hold;
      Avatar* a = requireAvatar(avatar);
      if (a == nullptr) return nullptr;
      previous = a->Outputs().CloseBvhMotion();
      path = handOutText(HandedOut::kBvhPath, avatar, a->Outputs().ControlBvhExport(0));
    }
    if (previous) setLastError(previous->Run());
    return path;
  });
}

CKLIB_API void CkStopExportBvhData(int avatar) {
  atBoundary([&] {
    std::optional<BvhFileFinish> finish;
    {
      const ExportHold hold;
      if (Avatar* a = requireAvatar(avatar)) finish = a->Outputs().CloseBvhMotion();
    }
    if (finish) setLastError(finish->Run());
  });
}

CKLIB_API const char* CkExportCalculationData(int avatar) {
  return atBoundary<const char*>(nullptr, [&]() -> const char* {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return nullptr;
    return handOutText(HandedOut::kCalculationPath, avatar,
                       a->Outputs().ControlCalculationExport(0));
  });
}

CKLIB_API void CkStopExportCalculationData(int avatar) {
  atBoundary([&] {
    const ExportHold hold;
    if (Avatar* a = requireAvatar(avatar)) a->Outputs().ControlCalculationExport(1);
  });
}

CKLIB_API const char* CkExportRawDataTxt(int avatar, int sensorId) {
  return atBoundary<const char*>(nullptr, [&]() -> const char* {
    const ExportHold hold;
    Avatar* a = requireAvatar(avatar);
    if (a == nullptr) return nullptr;
    if (!g_manager->SensorIdInAvatarBlock(avatar, sensorId)) {
      setLastError(kErrSensorIdRange);
      return nullptr;
    }
    return handOutText(HandedOut::kRawTextPath, avatar,
                       a->Outputs().ControlRawTextExport(0, sensorId));
  });
}

CKLIB_API void CkStopExportRawDataTxt(int avatar) {
  atBoundary([&] {
    const ExportHold hold;
    if (Avatar* a = requireAvatar(avatar)) a->Outputs().ControlRawTextExport(1, 0);
  });
}

CKLIB_API const char* CkExportRawData(void) {
  return atBoundary<const char*>(nullptr, [&]() -> const char* {
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return nullptr;
    return handOutText(HandedOut::kRawPath, -1, manager->Recording().StartRawExport());
  });
}

CKLIB_API void CkStopExportRawData(void) {
  atBoundary([&] {
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager != nullptr) manager->Recording().StopRawExport();
  });
}

CKLIB_API const RawFileInfo* CkGetRawFileInfo(const char* path) {
  return atBoundary<const RawFileInfo*>(nullptr, [&]() -> const RawFileInfo* {
    RawFileReader& reader = threadRawFileReader();
    reader.NewInfo();
    const Status read = reader.ReadHeader(path);
    if (!read.Ok()) {
      setLastError(read);
      return nullptr;
    }
    return reader.Info();
  });
}

}  // extern "C"
