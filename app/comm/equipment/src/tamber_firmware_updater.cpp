/*
 * Updates the firmware of the hub or the sensors in one straight sequence: check the images, stop
 * the stream, then get a key, encrypt, transfer and commit for each image, and at the end compare
 * the versions read back with the bundle's. A failure is reported once, by the method that knows
 * its stage, and the callers above it just return. Stage, unit and step counters are members that
 * the steps share, so one updater runs one update at a time. The lookups at the end pick images
 * and versions out of the bundle by device letter and index.
 */
#include "tamber_firmware_updater.h"

#include <nettle/aes.h>

#include <QDebug>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "kmcp/msg_codec.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

constexpr std::uint8_t kHub = TamberProtocol::kHub;
// Bits of a parts mask, so 3 asks for both images.
constexpr std::uint32_t kBootloaderBit = 1;
constexpr std::uint32_t kApplicationBit = 2;
constexpr int kTransferAttempts = 4;
constexpr int kHubCommitAttempts = 4;
constexpr int kSensorCommitPasses = 3;

// The update's own lines of the debug log (never a key, a key reply or a block).
void DebugLine(const char* utf8) { qDebug().noquote() << QString::fromUtf8(utf8); }

// Clears key material where the compiler cannot drop the stores.
void Wipe(void* bytes, std::size_t size) {
  volatile auto* p = static_cast<volatile std::uint8_t*>(bytes);
  while (size--) *p++ = 0;
}

bool SameVersion(const tamber::FirmwareVersionParts& a, const tamber::FirmwareVersionParts& b) {
  return tamber::CompareFirmwareVersion(a, b) == 0;
}

}  // namespace

void EncryptFirmwareBlocks(std::uint8_t* bytes, std::size_t size,
                           const TamberProtocol::UpdateKey& key) {
  aes128_ctx context;
  aes128_set_encrypt_key(&context, key.data());
  // For 1000 bytes this is 992: the cipher takes whole blocks only, and the last 8 bytes are left
  // as they are.
  const std::size_t whole = size - size % AES_BLOCK_SIZE;
  // ECB: every block on its own, in place.
  if (whole) aes128_encrypt(&context, whole, bytes, bytes);
  // The context holds the expanded key, from which the key itself can be recovered.
  Wipe(&context, sizeof context);
}

std::optional<std::uint32_t> ParseUpdateKeyBytes(const std::string& text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    // The cast matters because the character functions are undefined for negative char values. A
    // sign, a space or an "0x" prefix is refused here too.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const int digit = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    // The first digit ends up highest: "0000012C" gives 0x12C, which is 300.
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

TamberFirmwareUpdater::TamberFirmwareUpdater(const tamber::KMCP_FirmwareBundle* bundle,
                                             Progress* progress, FirmwareUpdateTarget& target,
                                             std::optional<std::uint32_t> keyBytes)
    : bundle_(bundle),
      progress_(progress),
      target_(target),
      protocol_(target.UpdateProtocol()),
      keyBytes_(keyBytes) {}

// ---- Progress ------------------------------------------------------------------------------

void TamberFirmwareUpdater::Step() {
  // Without a delegate nobody reads the counters, so they stay put. With one, repeated transfers
  // and extra sensor passes can use more steps than were counted, and current_ then waits at
  // total_ - 1.
  if (!progress_) return;
  // Only the end reaches the total.
  if (++current_ == total_) current_ = total_ - 1;
  progress_->OnUpdateProgress(&record_, current_, total_);
}

// The stage stays in record_, so the Step calls that follow for each block are reported under it.
// With step false the delegate still gets a report, but the counter does not move.
void TamberFirmwareUpdater::SetStage(std::uint32_t stage, bool step) {
  record_.stage = stage;
  if (step)
    Step();
  else if (progress_)
    progress_->OnUpdateProgress(&record_, current_, total_);
}

// record_.stage is left alone here. UpdateHubPart relies on that to tell, after the report, how
// far SendImage had come.
void TamberFirmwareUpdater::Fail(std::uint32_t stage) {
  if (progress_) progress_->OnUpdateFailed(stage);
}

void TamberFirmwareUpdater::Succeed() {
  record_.stage = kStageDone;
  current_ = total_;
  if (progress_) progress_->OnUpdateProgress(&record_, total_, total_);
}

std::uint64_t TamberFirmwareUpdater::Blocks(const tamber::KMCP_FirmwareImage* image) const {
  // Counts whole blocks only: 1300 bytes count as 2, though Transfer sends 512, 512 and 276. The
  // spare steps in the totals and the cap in Step absorb the difference.
  return image ? image->size / kBlockSize : 0;
}

bool TamberFirmwareUpdater::HasImages(
    std::initializer_list<const tamber::KMCP_FirmwareImage*> images) const {
  // Passing this check is what lets the updates dereference the images and lets Transfer put the
  // size into 32 bits.
  return std::all_of(images.begin(), images.end(), [](const tamber::KMCP_FirmwareImage* image) {
    return image && image->data && image->size > 0 && image->size <= kMaxImageSize;
  });
}

// ---- Steps shared by both updates ----------------------------------------------------------

bool TamberFirmwareUpdater::StopStream() {
  // With no stream running there is nothing to stop, and the reception counters are left as they
  // are.
  if (!protocol_.IsTransmitting()) return true;
  if (protocol_.StopTransmission() != kSendDone) {
    Fail(kStageStopStream);
    return false;
  }
  float rates[255];
  protocol_.GetReceivingRates(rates, 1, 255);  // resets the reception counters
  return true;
}

bool TamberFirmwareUpdater::QueryKey(TamberProtocol::UpdateKey* key) {
  if (!keyBytes_) return false;
  // The program bytes sit in the codec only for this one query. They are cleared before the result
  // is looked at, so a failed query does not leave them there.
  MsgCodecSetUpdateKeyBytes(&protocol_.Codec(), *keyBytes_);
  const int result = protocol_.QueryUpdateKey(key);
  MsgCodecClearUpdateKeyBytes(&protocol_.Codec());
  return result == kSendDone;
}

bool TamberFirmwareUpdater::Transfer(const std::vector<std::uint8_t>& encrypted) {
  // Each attempt starts over with the size command and offset 0, so one failed block means the
  // whole image is sent again. A refused size command uses up an attempt too. Progress is not
  // wound back between attempts.
  for (int attempt = 0; attempt < kTransferAttempts; ++attempt) {
    if (protocol_.StartFirmwareTransfer(static_cast<std::uint32_t>(encrypted.size())) != kSendDone)
      continue;
    Step();
    std::size_t offset = 0;
    bool sent = true;
    while (offset < encrypted.size()) {
      const auto block =
          static_cast<std::uint32_t>(std::min<std::size_t>(kBlockSize, encrypted.size() - offset));
      if (protocol_.SendFirmwareBlock(encrypted.data() + offset, block) != kSendDone) {
        sent = false;
        break;
      }
      Step();
      offset += block;
    }
    if (sent) return true;
  }
  return false;
}

bool TamberFirmwareUpdater::SendImage(const tamber::KMCP_FirmwareImage& image,
                                      std::uint32_t transferStage, bool stepBeforeKey) {
  SetStage(kStageKey, stepBeforeKey);
  TamberProtocol::UpdateKey key{};
  if (!QueryKey(&key)) {
    // A query that failed may already have written part of the key, so it is cleared on this path
    // as well.
    Wipe(key.data(), key.size());
    Fail(kStageKey);
    return false;
  }
  if (transferStage == kStageBootloaderTransfer && record_.unit == kHub)
    DebugLine("Kinode Hub Bootloader 升级时生成加密密钥成功!");
  else if (record_.unit == kHub)
    DebugLine("Kinode Hub Application 升级时生成加密密钥成功!");
  // The encryption works in place, so it gets a copy; the bundle's image stays plain and can be
  // encrypted again under another key.
  std::vector<std::uint8_t> encrypted(image.data, image.data + image.size);
  EncryptFirmwareBlocks(encrypted.data(), encrypted.size(), key);
  // The key is needed no longer than the encryption, so it is gone before the transfer with its
  // retries begins.
  Wipe(key.data(), key.size());
  SetStage(transferStage, true);
  const bool sent = Transfer(encrypted);
  Wipe(encrypted.data(), encrypted.size());
  if (!sent) Fail(transferStage);
  return sent;
}

// ---- The hub -------------------------------------------------------------------------------

bool TamberFirmwareUpdater::CommitHub(bool bootloader) {
  // Only the commit is repeated; the image is not sent again.
  for (int attempt = 0; attempt < kHubCommitAttempts; ++attempt)
    if (protocol_.CommitFirmwareImage(kHub, bootloader) == kSendDone) return true;
  return false;
}

bool TamberFirmwareUpdater::UpdateHubPart(const tamber::KMCP_FirmwareImage& image, bool bootloader,
                                          bool stepBeforeKey) {
  struct Texts {
    const char* start;
    const char* transferFailed;
    const char* takeFailed;
  };
  static const Texts kBootloaderTexts{"Kinode Hub Bootloader 开始更新!",
                                      "hub Boot Transfer Buffer error!", "hub Boot Update error!"};
  static const Texts kApplicationTexts{"Kinode Hub Application 开始更新!",
                                       "hub App Transfer Buffer error!", "hub App Update error!"};
  // The flag picks the texts and both stages together, so what is logged and what is reported
  // agree.
  const Texts& texts = bootloader ? kBootloaderTexts : kApplicationTexts;
  const std::uint32_t transfer = bootloader ? kStageBootloaderTransfer : kStageApplicationTransfer;
  const std::uint32_t take = bootloader ? kStageTakeBootloader : kStageTakeApplication;
  DebugLine(texts.start);
  if (!SendImage(image, transfer, stepBeforeKey)) {
    // SendImage has already reported the failure. If the key was refused, the stage is still
    // kStageKey and the transfer text would be wrong, so it is logged only once the transfer stage
    // was reached.
    if (record_.stage == transfer) DebugLine(texts.transferFailed);
    return false;
  }
  SetStage(take, true);
  if (!CommitHub(bootloader)) {
    Fail(take);
    DebugLine(texts.takeFailed);
    return false;
  }
  return true;
}

// Updates the parts asked for, bootloader first, and then checks the version of those parts only.
// With neither bit set no image is sent, but the stream is still stopped and the version read
// back.
void TamberFirmwareUpdater::UpdateHub(std::uint32_t parts) {
  const tamber::KMCP_FirmwareImage* boot = nullptr;
  const tamber::KMCP_FirmwareImage* app = nullptr;
  if (bundle_) {
    boot = tamber::FindFirmwareImage(*bundle_, 'H', tamber::kBootloader);
    app = tamber::FindFirmwareImage(*bundle_, 'H', tamber::kApplication);
  }
  // An image the update needs that is missing or too big for the size command: refused before
  // anything reaches the hub.
  if (((parts & kBootloaderBit) && !HasImages({boot})) ||
      ((parts & kApplicationBit) && !HasImages({app}))) {
    Fail(kStageKey);
    return;
  }
  current_ = total_ = 0;
  tamber::FirmwareVersionParts bootVersion{}, appVersion{};
  if (bundle_) {
    tamber::FindFirmwareVersion(*bundle_, 'H', tamber::kBootloader, &bootVersion);
    tamber::FindFirmwareVersion(*bundle_, 'H', tamber::kApplication, &appVersion);
  }
  // With a bootloader of 32 blocks and an application of 200, the total is 4 + 36 + 204 = 244
  // steps.
  total_ = 4;
  if (parts & kBootloaderBit) total_ += Blocks(boot) + 4;
  if (parts & kApplicationBit) total_ += Blocks(app) + 4;
  record_.unit = kHub;
  SetStage(kStageStarted, false);
  if (!StopStream()) return;

  if ((parts & kBootloaderBit) && !UpdateHubPart(*boot, true, false)) return;
  // The key request takes a step of its own only when a bootloader went before it; the first key
  // of a run does not move the counter.
  if ((parts & kApplicationBit) && !UpdateHubPart(*app, false, (parts & kBootloaderBit) != 0))
    return;
  // True for the bootloader alone: parts 1 sends command 48, parts 2 and 3 do not.
  if ((parts & (kBootloaderBit | kApplicationBit)) == kBootloaderBit &&
      protocol_.Command48() != kSendDone) {
    Fail(kStageCommand48);
    return;
  }
  SetStage(kStageVerify, true);
  // Over the hub's local socket the hub restarts out of reach: nothing more can be read.
  if (protocol_.DeviceType() == IODevice::kLocalSocket) return;

  target_.Pause(kSettleMs);
  // Told to forget before the query, the helper is not left with the version from before the
  // update if the query fails.
  target_.ForgetHubFirmwareVersion();
  kmcp::tamber::KMCP_FIRMWARE_VERSION reply{};
  if (protocol_.QueryHubFirmwareVersion(&reply) != kSendDone) {
    Fail(kStageHubReadBack);
    return;
  }
  const tamber::KMCP_FIRMWARE_VERSION now{reply.first, reply.second};
  // Kept before the comparison, because it is what the hub reports now, whether or not it is the
  // version wanted.
  target_.KeepHubFirmwareVersion(now);
  // A part that was not updated passes whatever its version: with parts 1 only the bootloader is
  // compared.
  const bool bootPasses = !(parts & kBootloaderBit) || SameVersion(bootVersion, now.bootloader);
  const bool appPasses = !(parts & kApplicationBit) || SameVersion(appVersion, now.application);
  if (!appPasses || !bootPasses) {
    Fail(kStageVerify);
    return;
  }
  Succeed();
  DebugLine("Hub升级成功！");
}

// ---- The sensors ---------------------------------------------------------------------------

bool TamberFirmwareUpdater::CommitSensors(std::vector<std::uint8_t> ids, bool bootloader,
                                          std::vector<std::uint8_t>* took) {
  // Each pass asks only the sensors that refused in the one before. If 1, 2 and 3 are asked and 2
  // refuses, the second pass asks 2 alone. An empty list succeeds at once.
  for (int pass = 0; pass < kSensorCommitPasses && !ids.empty(); ++pass) {
    std::vector<std::uint8_t> refused;
    for (std::uint8_t id : ids) {
      const bool taken = protocol_.CommitFirmwareImage(id, bootloader) == kSendDone;
      // Set before SetStage, so that the report names the sensor it is about.
      record_.unit = id;
      if (taken) {
        took->push_back(id);
        SetStage(bootloader ? kStageSensorTookBootloader : kStageSensorTookApplication, true);
      } else {
        refused.push_back(id);
        SetStage(bootloader ? kStageSensorRefusedBootloader : kStageSensorRefusedApplication, true);
      }
    }
    // Sensors still in the list after the last pass make the result false; those that took the
    // image stay in `took` all the same.
    ids = std::move(refused);
  }
  return ids.empty();
}

bool TamberFirmwareUpdater::UpdateSensorPart(const tamber::KMCP_FirmwareImage& image,
                                             bool bootloader,
                                             const std::map<std::uint8_t, std::uint32_t>& parts,
                                             std::vector<std::uint8_t>* took) {
  // The second image's key is a fresh one, asked for with a step.
  if (!SendImage(image, bootloader ? kStageBootloaderTransfer : kStageApplicationTransfer,
                 !bootloader))
    return false;
  const std::uint32_t bit = bootloader ? kBootloaderBit : kApplicationBit;
  std::vector<std::uint8_t> ids;
  // With parts {3: 1, 5: 2, 7: 3} the bootloader goes to sensors 3 and 7 and the application to 5
  // and 7. An image that no sensor asks for is still sent, and its commit then succeeds with
  // nothing to do.
  for (const auto& entry : parts)
    if (entry.second & bit) ids.push_back(entry.first);
  const std::uint32_t take = bootloader ? kStageTakeBootloader : kStageTakeApplication;
  SetStage(take, true);
  if (CommitSensors(ids, bootloader, took)) return true;
  Fail(take);
  return false;
}

void TamberFirmwareUpdater::UpdateSensors(const std::map<std::uint8_t, std::uint32_t>& parts) {
  const tamber::KMCP_FirmwareImage* boot = nullptr;
  const tamber::KMCP_FirmwareImage* app = nullptr;
  if (bundle_) {
    boot = tamber::FindFirmwareImage(*bundle_, 'N', tamber::kBootloader);
    app = tamber::FindFirmwareImage(*bundle_, 'N', tamber::kApplication);
  }
  // Both images are required whatever the parts say. This also turns away a null bundle, whose
  // images are null here, so the bundle can be dereferenced further down.
  if (!HasImages({boot, app})) {
    Fail(kStageKey);
    return;
  }
  current_ = total_ = 0;
  // Unlike in the hub's update, the stream is stopped before the first progress report, so a
  // failure here reaches the delegate with no progress before it.
  if (!StopStream()) return;
  // For 200 and 32 blocks and 3 sensors this is 232 + 2 * 7 = 246: one step per sensor and four
  // spare ones for each image.
  total_ = Blocks(app) + Blocks(boot) + 2 * (parts.size() + 4);
  SetStage(kStageStarted, false);
  tamber::FirmwareVersionParts bootVersion{}, appVersion{};
  tamber::FindFirmwareVersion(*bundle_, 'N', tamber::kBootloader, &bootVersion);
  tamber::FindFirmwareVersion(*bundle_, 'N', tamber::kApplication, &appVersion);

  // The bootloader image goes to the hub whatever the parts.
  std::vector<std::uint8_t> tookBoot, tookApp;
  // One sensor that keeps refusing ends the update here, before the application is sent. Past both
  // calls, the two lists therefore hold every sensor that was asked.
  if (!UpdateSensorPart(*boot, true, parts, &tookBoot)) return;
  if (!UpdateSensorPart(*app, false, parts, &tookApp)) return;

  target_.Pause(kSettleMs);
  SetStage(kStageSensorsReadBack, true);
  // Versions from an earlier run must not satisfy the check below.
  sensorVersions_.clear();
  std::vector<kmcp::tamber::SensorFirmwareEntry> list;
  const int listed = protocol_.QuerySensorList(list);
  // Entries that arrived are handed to the helper even when the query as a whole failed.
  target_.MergeSensorVersions(list);
  if (listed != kSendDone) {
    Fail(kStageSensorsReadBack);
    return;
  }
  for (const auto& entry : list) sensorVersions_[entry.sensorId] = {entry.first, entry.second};
  SetStage(kStageVerify, true);
  auto passes = [&](std::uint8_t id, bool bootloader) {
    const auto found = sensorVersions_.find(id);
    // A sensor missing from the list read back counts as failed, since nothing shows what it runs
    // now.
    if (found == sensorVersions_.end()) return false;
    return bootloader ? SameVersion(found->second.bootloader, bootVersion)
                      : SameVersion(found->second.application, appVersion);
  };
  // all_of is true for an empty list, so an image that no sensor took cannot fail the check.
  const bool allBoot = std::all_of(tookBoot.begin(), tookBoot.end(),
                                   [&](std::uint8_t id) { return passes(id, true); });
  const bool allApp = std::all_of(tookApp.begin(), tookApp.end(),
                                  [&](std::uint8_t id) { return passes(id, false); });
  if (!allBoot || !allApp) {
    Fail(kStageVerify);
    return;
  }
  Succeed();
  DebugLine("update success!");
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore

namespace tamber {

// 'N' selects the sensors' images and 'H' the hub's; any other letter or index gives null, as does
// an image the bundle lacks. The pointer is the bundle's own, so the caller must not free it.
const KMCP_FirmwareImage* FindFirmwareImage(const KMCP_FirmwareBundle& bundle, char kind,
                                            int index) {
  if (kind == 'N')
    return index == kApplication  ? bundle.sensorApplication
           : index == kBootloader ? bundle.sensorBootloader
                                  : nullptr;
  if (kind == 'H')
    return index == kApplication  ? bundle.hubApplication
           : index == kBootloader ? bundle.hubBootloader
                                  : nullptr;
  return nullptr;
}

// Chooses as FindFirmwareImage does, but copies the version out. On false, *version keeps what the
// caller put there.
bool FindFirmwareVersion(const KMCP_FirmwareBundle& bundle, char kind, int index,
                         FirmwareVersionParts* version) {
  const FirmwareVersionParts* found = nullptr;
  if (kind == 'N')
    found = index == kApplication  ? bundle.sensorApplicationVersion
            : index == kBootloader ? bundle.sensorBootloaderVersion
                                   : nullptr;
  if (kind == 'H')
    found = index == kApplication  ? bundle.hubApplicationVersion
            : index == kBootloader ? bundle.hubBootloaderVersion
                                   : nullptr;
  if (!found) return false;
  *version = *found;
  return true;
}

}  // namespace tamber
