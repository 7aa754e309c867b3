// The avatars of an opened raw recording: the manager's avatars are replaced by those the file
// stores, each with its name, binding, body, calibration, solver parameters, integral state and
// props as they stood when the recording started.
#include "ck/session/avatar.h"
#include "ck/session/data_play_raw.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {
namespace {

constexpr std::uint16_t kModernMajorLimit = 100;

struct FileVersion {
  std::uint16_t major;
  std::uint16_t minor;
  std::uint16_t revision;

  // Files from this revision on carry calibration samples and a root position.
  bool HasCalibrationSamples() const { return major < kModernMajorLimit && revision > 4444; }
  bool HasBodyDimensions() const { return revision >= 5129 && minor != 0; }
  bool NeedsOrthogonalDirections() const { return revision < 1006 || major > kModernMajorLimit; }
  bool HasIntegralState() const {
    return major < kModernMajorLimit && revision >= 6633 && revision != 6689;
  }
  bool HasProps() const { return major < kModernMajorLimit && revision >= 6744; }
};

}  // namespace

void DataPlayRaw::SetupAvatarsFromFile() {
  const RawFileInfo& info = *reader_.Info();
  while (manager_.AvatarCount() > 0) manager_.RemoveAvatar(manager_.AvatarCount() - 1);
  while (manager_.AvatarCount() < info.avatarCount) manager_.CreateAvatar();
  avatarCount_ = info.avatarCount;
  recordSize_ = reader_.FrameLayout().stride;
  avatarByteInRecord_ = reader_.FrameLayout().avatarByteInRecord;
  SetFrequency(info.frequency);
  manager_.SetSensorSuitType(info.suitType);
  const auto& records = reader_.Avatars();
  for (int i = 0; i < avatarCount_ && i < static_cast<int>(records.size()); ++i) {
    SetupAvatar(*manager_.AvatarAt(i), *records[static_cast<std::size_t>(i)]);
  }
  manager_.RebindPlayer();
}

void DataPlayRaw::SetupAvatar(Avatar& avatar, const AvatarSetupRecord& record) {
  const FileVersion version{version_[0], version_[1], version_[3]};
  RecordedSetupContents has;
  has.calibrationSamples = version.HasCalibrationSamples();
  has.bodyDimensions = version.HasBodyDimensions();
  has.orthogonalDirections = version.NeedsOrthogonalDirections();
  has.integralState = version.HasIntegralState();
  has.props = version.HasProps();
  avatar.Calibration().ApplyRecordedSetup(record, has);
}

}  // namespace ck
