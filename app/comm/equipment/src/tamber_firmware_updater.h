// A firmware update of a Tamber hub or of its sensors, run as one task on the helper's I/O
// thread: it stops the stream, asks the hub for an update key per image, encrypts the image with
// AES-128 in ECB mode under it (a tail under 16 bytes stays clear, as the hub expects), sends it
// in 512-byte blocks, has the hub or each sensor take it over and reads the versions back.
// Progress and the one failure go to the caller's progress delegate.
//
// An update ends with exactly one OnUpdateFailed or a last progress at stage 7, except a hub
// update over the hub's local socket, whose hub restarts out of reach: it ends after stage 6
// with no further report.
//
// Threads: the I/O thread alone; the progress delegate is called there.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tlcore/comm/equipment/firmware_bundle.h"
#include "tlcore/comm/equipment/tamber_helper.h"
#include "tlcore/comm/protocol/tamber_protocol.h"

namespace tlcore {
namespace comm {
namespace internal {

// Progress stages (the argument of OnUpdateFailed too).
enum FirmwareStage : std::uint32_t {
  kStageStarted = 0,
  kStageKey = 1,
  kStageBootloaderTransfer = 3,
  kStageApplicationTransfer = 4,
  kStageVerify = 6,
  kStageDone = 7,
  kStageSensorTookBootloader = 8,
  kStageSensorTookApplication = 9,
  kStageSensorRefusedBootloader = 10,
  kStageSensorRefusedApplication = 11,
  kStageStopStream = 12,
  kStageSensorsReadBack = 13,
  kStageCommand48 = 14,
  kStageHubReadBack = 16,
  kStageTakeBootloader = 17,
  kStageTakeApplication = 18,
};

// What the update needs of the helper that runs it.
class FirmwareUpdateTarget {
 public:
  virtual TamberProtocol& UpdateProtocol() = 0;
  virtual void Pause(int milliseconds) = 0;
  virtual void ForgetHubFirmwareVersion() = 0;
  virtual void KeepHubFirmwareVersion(const tamber::KMCP_FIRMWARE_VERSION& version) = 0;
  virtual void MergeSensorVersions(const std::vector<kmcp::tamber::SensorFirmwareEntry>& list) = 0;

 protected:
  ~FirmwareUpdateTarget() = default;
};

// The AES-128 encryption of every whole 16-byte block of `bytes`, in place; the tail stays.
void EncryptFirmwareBlocks(std::uint8_t* bytes, std::size_t size,
                           const TamberProtocol::UpdateKey& key);
// The four program bytes of the key from their setting text (8 hex digits); nothing when the
// text is anything else.
std::optional<std::uint32_t> ParseUpdateKeyBytes(const std::string& text);

class TamberFirmwareUpdater {
 public:
  using Progress = TamberHelper::IAsyncUpdateFirmwareProgress;
  static constexpr std::uint64_t kBlockSize = 512;
  // The size command carries only three bytes of the size.
  static constexpr std::uint64_t kMaxImageSize = (1u << 24) - 1;
  static constexpr int kSettleMs = 4000;

  // `keyBytes`: the four program bytes of every key; without them no image is sent.
  TamberFirmwareUpdater(const tamber::KMCP_FirmwareBundle* bundle, Progress* progress,
                        FirmwareUpdateTarget& target, std::optional<std::uint32_t> keyBytes);

  // parts: bit 0 the bootloader, bit 1 the application.
  void UpdateHub(std::uint32_t parts);
  void UpdateSensors(const std::map<std::uint8_t, std::uint32_t>& parts);

 private:
  void Step();
  void SetStage(std::uint32_t stage, bool step);
  void Fail(std::uint32_t stage);
  void Succeed();
  // Whether the images the update needs are there and small enough.
  bool HasImages(std::initializer_list<const tamber::KMCP_FirmwareImage*> images) const;
  bool StopStream();
  bool QueryKey(TamberProtocol::UpdateKey* key);
  // Encrypts a copy of `image` under a fresh key and sends it: false on failure of either.
  bool SendImage(const tamber::KMCP_FirmwareImage& image, std::uint32_t transferStage,
                 bool stepBeforeKey);
  bool Transfer(const std::vector<std::uint8_t>& encrypted);
  bool CommitHub(bool bootloader);
  // One image of the hub: sent, then taken over; false after reporting a failure.
  bool UpdateHubPart(const tamber::KMCP_FirmwareImage& image, bool bootloader, bool stepBeforeKey);
  // One image for the sensors whose parts name it: sent, then taken over by each of them.
  bool UpdateSensorPart(const tamber::KMCP_FirmwareImage& image, bool bootloader,
                        const std::map<std::uint8_t, std::uint32_t>& parts,
                        std::vector<std::uint8_t>* took);
  // Up to three passes over `ids`; those that took the image move to `took`.
  bool CommitSensors(std::vector<std::uint8_t> ids, bool bootloader,
                     std::vector<std::uint8_t>* took);
  std::uint64_t Blocks(const tamber::KMCP_FirmwareImage* image) const;

  const tamber::KMCP_FirmwareBundle* bundle_;
  Progress* progress_;
  FirmwareUpdateTarget& target_;
  TamberProtocol& protocol_;
  std::optional<std::uint32_t> keyBytes_;
  FirmwareUpdateProgress record_{};
  std::uint64_t current_ = 0, total_ = 0;
  std::map<std::uint8_t, tamber::KMCP_FIRMWARE_VERSION> sensorVersions_;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
