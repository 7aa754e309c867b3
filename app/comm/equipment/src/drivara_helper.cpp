/*
 * Turns calls on the Drivara helper into tasks for the I/O thread. Initialize creates the private
 * part and starts it; after that a command method captures its arguments in a lambda and gives it
 * to Post, and the private part runs it and reports through the equipment's signals. The returned
 * bool is therefore Post's answer, not the device's. The synchronous getters and the
 * decoded-motion delegate setter skip this queue and call the private part directly.
 */
#include <new>

#include "drivara_helper_impl_private.h"
#include "tlcore/comm/equipment/drivara_helper.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

constexpr std::uint32_t kCmdCommand12 = 12;
constexpr std::uint32_t kCmdCommand48 = 48;
constexpr std::uint32_t kCmdSensorCommit = 0x20000030;
constexpr std::uint32_t kCmdCommand77 = 77;
constexpr std::uint32_t kCmdCommand78 = 78;
constexpr std::uint32_t kCmdCommand79 = 79;
// These codes identify the operation in the result signal, while the command numbers above go to
// the device. The two sets don't run in step: command 77 reports as 72 and command 78 as 71.
constexpr std::uint32_t kRequireCommand12 = 56;
constexpr std::uint32_t kRequireCommand48 = 35;
constexpr std::uint32_t kRequireSensorCommit = 61;
constexpr std::uint32_t kRequireCommand78 = 71;
constexpr std::uint32_t kRequireCommand77 = 72;
constexpr std::uint32_t kRequireCommand79 = 73;
constexpr std::uint8_t kLastCommand75Value = 3;

}  // namespace

DrivaraHelperImpl::DrivaraHelperImpl() = default;

DrivaraHelperImpl::~DrivaraHelperImpl() = default;

bool DrivaraHelperImpl::Initialize(EquipmentImpl* equipment) {
  // A second call is refused, because queued tasks hold the raw pointer to the existing private
  // part.
  if (HasPrivatePart()) return false;
  auto part = std::unique_ptr<DrivaraHelperImplPrivate>(
      new (std::nothrow) DrivaraHelperImplPrivate(this, equipment));
  // A non-owning pointer to the derived type, taken before the move hands ownership to Start. It
  // is null if the nothrow allocation failed.
  drivara_ = part.get();
  return Start(std::move(part));
}

bool DrivaraHelperImpl::QuerySensorsFirmware() {
  return Post([p = drivara_] { p->QuerySensorsFirmware(); });
}

bool DrivaraHelperImpl::QueryHubPid() {
  return Post([p = drivara_] { p->QueryHubPid(); });
}

bool DrivaraHelperImpl::ConfigCompass(std::uint8_t sensorId, const double matrix[9],
                                      const double vector[3]) {
  // The task runs later, when the caller's arrays may be gone, so the values are copied: the
  // matrix to indexes 0 to 8, the vector to 9 to 11.
  std::vector<double> values(matrix, matrix + 9);
  values.insert(values.end(), vector, vector + 3);
  return Post([p = drivara_, sensorId, values] { p->ConfigCompass(sensorId, values); });
}

bool DrivaraHelperImpl::CalibrateSensor(std::uint8_t sensorId) {
  return Post([p = drivara_, sensorId] { p->CalibrateSensor(sensorId); });
}

// Only the pointer is captured. The delegate must still exist when the task runs and for as long
// as compass samples can arrive.
bool DrivaraHelperImpl::StartCompassDataCollection(IAsyncCompassDataDelegate* delegate) {
  return Post([p = drivara_, delegate] { p->StartCompassDataCollection(delegate); });
}

bool DrivaraHelperImpl::StopCompassDataCollection() {
  return Post([p = drivara_] { p->StopCompassDataCollection(); });
}

bool DrivaraHelperImpl::Command0x20000052Then46(IAsyncCompassDataDelegate* delegate) {
  return Post([p = drivara_, delegate] { p->Command0x20000052Then46(delegate); });
}

bool DrivaraHelperImpl::Command12() {
  return Post([p = drivara_] { p->HubCommand(kRequireCommand12, kCmdCommand12); });
}

// Answers at once from what the protocol already holds and sends nothing to the device. Before
// Initialize the list is empty.
std::vector<std::uint8_t> DrivaraHelperImpl::GetOnlineSensorIds() {
  return drivara_ ? drivara_->OnlineSensorIds() : std::vector<std::uint8_t>();
}

bool DrivaraHelperImpl::Command48() {
  return Post([p = drivara_] { p->HubCommand(kRequireCommand48, kCmdCommand48); });
}

// Takes effect on the calling thread instead of being posted, so it isn't ordered with tasks
// already queued. It fails before Initialize, when there is no private part to hold the pointer.
bool DrivaraHelperImpl::SetAsyncCompassDataDelegate(IAsyncDecodedMotionDelegate* delegate) {
  if (!drivara_) return false;
  drivara_->SetDecodedMotionDelegate(delegate);
  return true;
}

// A null delegate also turns motion decoding off in an open protocol.
bool DrivaraHelperImpl::ResetAsyncCompassDataDelegate() {
  return SetAsyncCompassDataDelegate(nullptr);
}

std::string DrivaraHelperImpl::GetHubSerialNumber() {
  return drivara_ ? drivara_->HubSerialNumber() : std::string();
}

// Returns the channel already known to the protocol; 0 means that it is unknown or that there is
// no protocol. QueryHubCommunicationFrequency is the call that asks the device.
std::uint32_t DrivaraHelperImpl::GetHubCommunicationFrequency() {
  return drivara_ ? drivara_->HubChannel() : 0;
}

bool DrivaraHelperImpl::QueryHubFirmwareVersion() {
  return Post([p = drivara_] { p->QueryHubFirmwareVersion(); });
}

bool DrivaraHelperImpl::QueryHubCommunicationFrequency() {
  return Post([p = drivara_] { p->QueryHubCommunicationFrequency(); });
}

bool DrivaraHelperImpl::SwitchHubCommunicationFrequency(std::uint8_t address,
                                                        std::uint32_t channel) {
  return Post(
      [p = drivara_, address, channel] { p->SwitchHubCommunicationFrequency(address, channel); });
}

bool DrivaraHelperImpl::ConfigAllSensorsCommunicationFrequency(std::uint32_t channel) {
  return Post([p = drivara_, channel] { p->ConfigAllSensorsCommunicationFrequency(channel); });
}

bool DrivaraHelperImpl::Command0x20000030(std::uint8_t address) {
  return Post([p = drivara_, address] {
    p->SensorCommand(kRequireSensorCommit, kCmdSensorCommit, address, {});
  });
}

bool DrivaraHelperImpl::Command75(std::uint8_t value, std::uint8_t address) {
  // Values above 3 have no result to report: the command is not sent at all.
  if (value > kLastCommand75Value) return false;
  return Post([p = drivara_, value, address] { p->Command75(value, address); });
}

bool DrivaraHelperImpl::Command76(std::uint8_t address, std::uint8_t sensorId) {
  return Post([p = drivara_, address, sensorId] { p->Command76(address, sensorId); });
}

bool DrivaraHelperImpl::Command78(std::uint8_t address) {
  return Post(
      [p = drivara_, address] { p->SensorCommand(kRequireCommand78, kCmdCommand78, address, {}); });
}

bool DrivaraHelperImpl::Command77(std::uint8_t address) {
  return Post(
      [p = drivara_, address] { p->SensorCommand(kRequireCommand77, kCmdCommand77, address, {}); });
}

// The payload is captured by value, so the caller may change or free its vector as soon as this
// returns.
bool DrivaraHelperImpl::Command79(std::uint8_t address, const std::vector<std::uint8_t>& payload) {
  return Post([p = drivara_, address, payload] {
    p->SensorCommand(kRequireCommand79, kCmdCommand79, address, payload);
  });
}

bool DrivaraHelperImpl::ConfigAllSensorsPushbutton(std::uint8_t mode) {
  return Post([p = drivara_, mode] { p->ConfigAllSensorsPushbutton(mode); });
}

// The selector also picks the result code: 1, 2 and 3 report as 75, 76 and 77.
bool DrivaraHelperImpl::AllSensorsCommand(int selector) {
  return Post([p = drivara_, selector] { p->AllSensorsCommand(selector); });
}

bool DrivaraHelperImpl::AllSensorsCommand62() { return AllSensorsCommand(1); }
bool DrivaraHelperImpl::AllSensorsCommand71() { return AllSensorsCommand(2); }
bool DrivaraHelperImpl::AllSensorsCommand72() { return AllSensorsCommand(3); }

bool DrivaraHelperImpl::SetSensorMode(std::uint8_t mode, std::uint8_t sensorId) {
  return Post([p = drivara_, mode, sensorId] { p->SetSensorMode(mode, sensorId); });
}

bool DrivaraHelperImpl::SetAllSensorsMode(std::uint8_t mode) {
  return Post([p = drivara_, mode] { p->SetAllSensorsMode(mode); });
}

bool DrivaraHelperImpl::Connect() {
  return Post([p = drivara_] { p->Connect(); });
}

bool DrivaraHelperImpl::StartTransmission() {
  return Post([p = drivara_] { p->StartTransmission(); });
}

bool DrivaraHelperImpl::LtsConnect() {
  return Post([p = drivara_] { p->LtsConnect(); });
}

bool DrivaraHelperImpl::StopTransmission() {
  return Post([p = drivara_] { p->StopTransmission(); });
}

bool DrivaraHelperImpl::Sleep() {
  return Post([p = drivara_] { p->Sleep(); }, true);
}

bool DrivaraHelperImpl::PowerOff() {
  return Post([p = drivara_] { p->PowerOff(); }, true);
}

// Reads the protocol's collected sensors, a separate list from the online ones that
// GetOnlineSensorIds returns.
std::vector<std::uint8_t> DrivaraHelperImpl::GetSensorIds() {
  return drivara_ ? drivara_->CollectedSensorIds() : std::vector<std::uint8_t>();
}

bool DrivaraHelperImpl::PrepareCalibration() {
  return Post([p = drivara_] { p->PrepareCalibration(); });
}

bool DrivaraHelperImpl::Command47() {
  return Post([p = drivara_] { p->Command47(); });
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
