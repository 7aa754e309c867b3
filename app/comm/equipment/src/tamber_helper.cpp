/*
 * Turns the requests made of a Tamber helper into tasks for its private part: most methods copy
 * their arguments into a lambda, hand it to Post and return Post's answer. Initialize creates the
 * private part and has to come first. The getters and the decoded motion delegate skip the queue
 * and go to the private part directly, with an empty answer or false while there is none. The
 * source of this computer's address is shared by all helpers and guarded by a mutex.
 */
#include <QSettings>
#include <mutex>
#include <new>

#include "kmcp/commands.h"
#include "tamber_helper_impl_private.h"
#include "tlcore/comm/equipment/tamber_helper.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

// These codes tell a task under which request it has to report.
constexpr std::uint32_t kRequireStopTransmission = 3;
constexpr std::uint32_t kRequireSetWifiRouter = 13;
constexpr std::uint32_t kRequirePowerOff = 19;
constexpr std::uint32_t kRequireSubmitValues = 53;
constexpr std::uint32_t kRequireCompletionMarker = 54;
// What a text frame can say: a one-byte length over 9 bytes of frame, two over 10.
constexpr std::size_t kShortTextLimit = 255 - 9;
// The limits come to 246 and 65525 bytes, separator and closing NUL included.
constexpr std::size_t kLongTextLimit = 65535 - 10;

// A local static is built on first use, so the source can be set even while other static objects
// are still being constructed.
std::mutex& LocalAddressMutex() {
  static std::mutex mutex;
  return mutex;
}
// Call this only with LocalAddressMutex held, since it hands out a reference to the shared source.
TamberHelperImpl::LocalAddressSource& LocalAddress() {
  static TamberHelperImpl::LocalAddressSource source;
  return source;
}

// The texts as the hub takes them: a colon between SSID and password, a NUL after them.
bool SendableWifiTexts(const std::string& ssid, const std::string& password, std::size_t limit) {
  // A colon in the SSID would be mistaken for the separator. The password comes after it and may
  // contain one.
  if (ssid.find(':') != std::string::npos || ssid.find('\0') != std::string::npos) return false;
  if (password.find('\0') != std::string::npos) return false;
  // An SSID of 32 bytes and a password of 63 need 32 + 1 + 63 + 1 = 97 bytes.
  return ssid.size() + 1 + password.size() + 1 <= limit;
}

// The program's key bytes from the settings, read on the caller's thread.
std::optional<std::uint32_t> SettingsKeyBytes() {
  // The default stands in only when the setting is absent. A setting that is not 8 hex digits
  // gives no key bytes, and the update then fails at its key stage.
  const QString text =
      QSettings().value(FirmwareUpdateKeyBytesKey(), DefaultFirmwareUpdateKeyBytes()).toString();
  return ParseUpdateKeyBytes(text.toStdString());
}

}  // namespace

void TamberHelperImpl::SetLocalAddressSource(LocalAddressSource source) {
  std::lock_guard<std::mutex> lock(LocalAddressMutex());
  LocalAddress() = std::move(source);
}

TamberHelperImpl::TamberHelperImpl() = default;

TamberHelperImpl::~TamberHelperImpl() = default;

bool TamberHelperImpl::Initialize(EquipmentImpl* equipment) {
  // A second call is refused and leaves the running private part as it is.
  if (HasPrivatePart()) return false;
  auto part = std::unique_ptr<TamberHelperImplPrivate>(
      new (std::nothrow) TamberHelperImplPrivate(this, equipment, pause_));
  // tamber_ does not own the part. It is taken before the move, which empties the unique_ptr.
  tamber_ = part.get();
  return Start(std::move(part));
}

bool TamberHelperImpl::QueryHubPid() {
  // The lambda carries the bare pointer, so the private part has to outlive the tasks posted for
  // it; the same goes for the methods below.
  return Post([p = tamber_] { p->QueryHubPid(); });
}

bool TamberHelperImpl::QueryWifiRouterInfo() {
  return Post([p = tamber_] { p->QueryWifiRouterInfo(); });
}

bool TamberHelperImpl::QueryNearbyWifiRouters() {
  return Post([p = tamber_] { p->QueryNearbyWifiRouters(); });
}

bool TamberHelperImpl::QueryHostAddress() {
  return Post([p = tamber_] { p->QueryHostAddress(); });
}

bool TamberHelperImpl::Connect(std::uint32_t gyroMode) {
  return Post([p = tamber_, gyroMode] { p->Connect(gyroMode); });
}

bool TamberHelperImpl::StopTransmission() {
  return Post([p = tamber_] { p->StopTransmission(kRequireStopTransmission); }, true);
}

bool TamberHelperImpl::SetWifiRouterText(std::uint32_t code, const std::string& ssid,
                                         const std::string& password) {
  const std::size_t limit = code == kmcp::kCmdSetWifiRouterLong ? kLongTextLimit : kShortTextLimit;
  // Texts that cannot be sent still post a task, which reports the refusal. The return value
  // therefore does not tell whether the texts were accepted.
  if (!SendableWifiTexts(ssid, password, limit))
    return Post([p = tamber_] { p->ReportRefused(kRequireSetWifiRouter); });
  if (code == kmcp::kCmdSetWifiRouterLong)
    return Post([p = tamber_, ssid, password] { p->SetWifiRouterLong(ssid, password); });
  return Post([p = tamber_, ssid, password] { p->SetWifiRouter(ssid, password); });
}

bool TamberHelperImpl::SetWifiRouter(const std::string& ssid, const std::string& password) {
  return SetWifiRouterText(kmcp::kCmdSetWifiRouter, ssid, password);
}

bool TamberHelperImpl::SetWifiRouterLong(const std::string& ssid, const std::string& password) {
  return SetWifiRouterText(kmcp::kCmdSetWifiRouterLong, ssid, password);
}

bool TamberHelperImpl::SetHostAddressToThisComputer() {
  NetAddress address;
  {
    // The source is called with the mutex held, so it must not call SetLocalAddressSource itself,
    // which would deadlock.
    std::lock_guard<std::mutex> lock(LocalAddressMutex());
    if (LocalAddress()) address = LocalAddress()();
  }
  if (address.IsEmpty() || !address.IsAvailable()) return false;
  return SetHostAddress(address);
}

bool TamberHelperImpl::SetHostAddress(const NetAddress& address) {
  return Post([p = tamber_, address] { p->SetHostAddress(address); });
}

bool TamberHelperImpl::ConfigCompass(std::uint8_t sensorId, const double matrix[9],
                                     const double vector[3]) {
  // The task may run after the caller's arrays are gone, so it gets 12 values of its own: the
  // matrix at 0 to 8, the vector at 9 to 11.
  std::vector<double> values(matrix, matrix + 9);
  values.insert(values.end(), vector, vector + 3);
  return Post([p = tamber_, sensorId, values] { p->ConfigCompass(sensorId, values); });
}

bool TamberHelperImpl::CalibrateSensors() {
  return Post([p = tamber_] { p->CalibrateSensors(); });
}

bool TamberHelperImpl::PrepareCalibration() {
  return Post([p = tamber_] { p->PrepareCalibration(); });
}

bool TamberHelperImpl::ZeroOut() {
  return Post([p = tamber_] { p->ZeroOut(); });
}

bool TamberHelperImpl::PowerOff() {
  // Posts the same task as StopTransmission, but under its own request code, 19 instead of 3.
  return Post([p = tamber_] { p->StopTransmission(kRequirePowerOff); });
}

bool TamberHelperImpl::Command0x20000010(std::uint8_t sensorId,
                                         IAsyncCompassDataDelegate* delegate) {
  // Only the pointer is copied, so the delegate has to stay alive until the private part is done
  // with it.
  return Post([p = tamber_, sensorId, delegate] { p->Command0x20000010(sensorId, delegate); });
}

bool TamberHelperImpl::Command0x20000013(std::uint8_t sensorId) {
  return Post([p = tamber_, sensorId] { p->Command0x20000013(sensorId); });
}

bool TamberHelperImpl::StartCompassDataCollection(IAsyncCompassDataDelegate* delegate,
                                                  std::uint32_t value) {
  return Post([p = tamber_, delegate, value] { p->StartCompassDataCollection(delegate, value); });
}

bool TamberHelperImpl::StopCompassDataCollection() {
  return Post([p = tamber_] { p->StopCompassDataCollection(); });
}

bool TamberHelperImpl::QuerySensorsInfo() {
  return Post([p = tamber_] { p->QuerySensorsInfo(); });
}

bool TamberHelperImpl::UpdateHubFirmware(std::uint32_t parts, tamber::KMCP_FirmwareBundle* bundle,
                                         IAsyncUpdateFirmwareProgress* progress) {
  // Checked first, so that the settings are not read for an update that has nothing to run on.
  if (!HasPrivatePart()) return false;
  // The capture reads the key bytes while the lambda is being built, so a later change of the
  // setting does not affect this update. The bundle and the progress delegate are captured as
  // pointers and must live until the update has ended.
  return Post([p = tamber_, parts, bundle, progress, key = SettingsKeyBytes()] {
    p->UpdateHubFirmware(parts, bundle, progress, key);
  });
}

bool TamberHelperImpl::UpdateAllSensorsFirmware(std::uint32_t parts,
                                                tamber::KMCP_FirmwareBundle* bundle,
                                                IAsyncUpdateFirmwareProgress* progress) {
  if (!HasPrivatePart()) return false;
  return Post([p = tamber_, parts, bundle, progress, key = SettingsKeyBytes()] {
    p->UpdateAllSensorsFirmware(parts, bundle, progress, key);
  });
}

bool TamberHelperImpl::UpdateSensorsFirmware(const std::map<KMCP_SENSORID, std::uint32_t>& parts,
                                             tamber::KMCP_FirmwareBundle* bundle,
                                             IAsyncUpdateFirmwareProgress* progress) {
  if (!HasPrivatePart()) return false;
  // The copy has the byte-sized ids that the updater works with, and it frees the task from the
  // caller's map.
  std::map<std::uint8_t, std::uint32_t> copy(parts.begin(), parts.end());
  return Post([p = tamber_, copy, bundle, progress, key = SettingsKeyBytes()] {
    p->UpdateSensorsFirmware(copy, bundle, progress, key);
  });
}

bool TamberHelperImpl::Command48() {
  return Post([p = tamber_] { p->Command48(); });
}

bool TamberHelperImpl::Command55(std::uint32_t value) {
  return Post([p = tamber_, value] { p->Command55(value); });
}

bool TamberHelperImpl::Command66Then67() {
  return Post([p = tamber_] { p->Command66Then67(); });
}

bool TamberHelperImpl::SetAsyncCompassDataDelegate(IAsyncDecodedMotionDelegate* delegate) {
  if (!tamber_) return false;
  // Set directly, not posted, so it does not wait behind a running task.
  tamber_->SetDecodedMotionDelegate(delegate);
  return true;
}

bool TamberHelperImpl::ResetAsyncCompassDataDelegate() {
  if (!tamber_) return false;
  // Null takes the delegate away.
  tamber_->SetDecodedMotionDelegate(nullptr);
  return true;
}

std::string TamberHelperImpl::GetHubSerialNumber() {
  return tamber_ ? tamber_->HubSerialNumber() : std::string();
}

std::list<SensorInfo> TamberHelperImpl::GetSensors() {
  return tamber_ ? tamber_->Sensors() : std::list<SensorInfo>();
}

// No value can mean that there is no private part yet as well as that no version is known.
std::optional<tamber::KMCP_FIRMWARE_VERSION> TamberHelperImpl::GetHubFirmwareVersion() {
  return tamber_ ? tamber_->HubFirmwareVersion() : std::nullopt;
}

bool TamberHelperImpl::QueryHubFirmwareVersion() {
  return Post([p = tamber_] { p->QueryHubFirmwareVersion(); });
}

bool TamberHelperImpl::IsTransmitting() { return tamber_ && tamber_->Transmitting(); }

bool TamberHelperImpl::QuerySensorsAllCorrect() {
  return Post([p = tamber_] { p->QuerySensorsAllCorrect(); });
}

std::uint32_t TamberHelperImpl::GetDataFrequency() {
  return tamber_ ? tamber_->DataFrequency() : 0;
}

bool TamberHelperImpl::SubmitSensorValueMap(const QMap<KMCP_SENSORID, quint32>&) {
  // The values reach neither the hub nor the helper's state.
  return Post([p = tamber_] { p->ReportDone(kRequireSubmitValues); });
}

// The argument is ignored: the task just reports request 54 as done.
bool TamberHelperImpl::PostCompletionMarker(std::uint8_t) {
  return Post([p = tamber_] { p->ReportDone(kRequireCompletionMarker); });
}

bool TamberHelperImpl::SetSensorMode0() {
  return Post([p = tamber_] { p->SetSensorMode0(); });
}

// Mode comes first and sensor second. Both are bytes, so the compiler does not notice when they
// are swapped.
bool TamberHelperImpl::SetSensorMode(std::uint8_t mode, std::uint8_t sensorId) {
  return Post([p = tamber_, mode, sensorId] { p->SetSensorMode(mode, sensorId); });
}

bool TamberHelperImpl::SetSensorMode7() {
  return Post([p = tamber_] { p->SetSensorMode7(); });
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
