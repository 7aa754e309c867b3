/*
 * Starts a raw export under a single hold of the road, so that the avatars' captured setups, the
 * end of the previous export and the opening of the new one belong together.
 */
#include "ck/session/raw_recording.h"

#include <memory>
#include <vector>

#include "ck/input/device_packet.h"
#include "ck/session/avatar.h"
#include "ck/session/avatar_setup_snapshot.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {

const char* RawRecording::StartRawExport() {
  const RoadHold road(manager_);
  std::vector<std::unique_ptr<AvatarSetupRecord>> records;
  std::vector<const AvatarSetupRecord*> setups;
  // Memory running out here throws before anything has changed.
  for (int i = 0; i < manager_.AvatarCount(); ++i) {
    // Allocated one by one so that the addresses in setups survive the growth of records; they are
    // valid only until this method returns.
    records.push_back(std::make_unique<AvatarSetupRecord>());
    captureAvatarSetup(*manager_.AvatarAt(i), *records.back());
    setups.push_back(records.back().get());
  }
  StopRawExport();
  exporter_.SetRecordSize(kRoutedRecordLength);
  exporter_.SetFolder(manager_.WorkingFolder());
  return exporter_.Open(manager_.AvatarCount() > 1 ? "RawData_Multi_Avatar" : "RawData",
                        manager_.SensorSuitType(), setups);
}

}  // namespace ck
