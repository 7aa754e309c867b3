/*
 * Carries out the Drivara tasks on the I/O thread and passes on what the device sends unasked. A
 * task enters through WithProtocol, sends its commands in sequence and ends in one signal: the
 * result code under the task's require number, or a signal that carries data. Motion frames go
 * through the resampler to the equipment's listener, while compass samples and decoded motion go
 * to delegates held in atomics. The synchronous reads run on other threads and take mutex_ for the
 * protocol and the serial number. Sleep and power-off tasks also pass a gate that RequestStop uses
 * before it stops the thread.
 */
#include "drivara_helper_impl_private.h"

#include <QMap>
#include <QMetaType>
#include <QVector>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>

#include "kmcp/commands.h"
#include "kmcp/frame.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

// Numbers that tell the receiver of a result signal which operation it belongs to. Some are bases
// to which a value is added, so a new code must stay clear of the ranges they cover: 75 to 77 for
// the all-sensors commands and 79 to 82 for command 75.
enum Require : std::uint32_t {
  kRequireConnect = 1,
  kRequireStopTransmission = 3,
  kRequirePrepareCalibration = 4,
  kRequireHubPid = 5,
  kRequireHubFirmware = 6,
  kRequireConfigCompass = 14,
  kRequireSleep = 15,
  kRequirePowerOff = 16,
  kRequireCommand47 = 19,
  kRequireCalibrateSensor = 20,
  kRequireStartCompass = 27,
  kRequireStopCompass = 28,
  kRequireMode7Failed = 43,
  kRequireMode7Done = 44,
  kRequireStartTransmission = 45,
  kRequireCompassThen46 = 55,
  kRequireSensorsFirmware = 57,
  kRequireHubChannel = 58,
  kRequireSwitchChannel = 59,
  kRequireConfigAllChannels = 60,
  kRequireCommand75 = 79,  // + value
  kRequireCommand76 = 78,
  kRequirePushbutton = 74,
  kRequireAllSensorsCommand = 75,  // + selector - 1
};

// Require codes of the per-sensor modes 0-6 and the all-sensor modes 0-8.
constexpr std::uint32_t kSensorModeRequire[] = {36, 39, 42, 38, 41, 37, 40};
// Indexed by mode, and not in ascending order: mode 1 reports as 65 and mode 3 as 64.
constexpr std::uint32_t kAllSensorsModeRequire[] = {62, 65, 68, 64, 67, 63, 66, 69, 70};

constexpr std::uint32_t kCmdCalibrationSteps[] = {35, 36, 37};
constexpr std::uint32_t kCmdSensorCommit = 0x20000030;
constexpr std::uint32_t kCmdCommand43 = 43;
constexpr std::uint32_t kCmdCommand75 = 75;
constexpr std::uint32_t kCmdCommand76 = 76;
constexpr std::uint8_t kIdentityAddress = 0xC0;

constexpr std::uint8_t kCompassReset = 0;
constexpr std::uint8_t kCompassStart = 1;
constexpr std::uint8_t kCompassFollowUp46 = 3;
constexpr std::uint8_t kCompassStop = 4;

const SendOptions kDefaultOptions{};
const SendOptions kCalibrationOptions{3, 5000, 5000, 2000};
const SendOptions kCommand75Options{3, 2000, 5000, 2000};
const SendOptions kCommand76Options{3, 1000, 2000, 2000};
const SendOptions kCommitAfter76Options{1, 1000, 2000, 2000};

// Sensor ids have one form for callers and another on the device. Raw sends and the result signals
// here use the device form; the compass and decoded-motion callbacks convert back with FromDevice.
std::uint8_t ToDevice(std::uint8_t id) { return DrivaraProtocol::ToDevice(id); }

// The signals carry std::list, the type registered with Qt, while the protocol fills vectors.
std::list<KMCP_SENSORID> AsList(const std::vector<std::uint8_t>& ids) {
  return std::list<KMCP_SENSORID>(ids.begin(), ids.end());
}

}  // namespace

// Adds one unit. Units accumulate, so a release that comes before the matching Acquire isn't lost.
void PowerGate::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++units_;
  }
  // Notified after the lock is dropped, so the woken thread can take the mutex without waiting for
  // this one.
  available_.notify_one();
}

void PowerGate::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate lets an already released unit through without waiting and sends a spurious
  // wake-up back to sleep.
  available_.wait(lock, [this] { return units_ > 0; });
  --units_;
}

DrivaraHelperImplPrivate::DrivaraHelperImplPrivate(DrivaraHelperImpl* owner,
                                                   EquipmentImpl* equipment)
    : BaseHelperImplPrivate(equipment), owner_(owner) {
  // The registration is process-wide, so further instances skip it.
  static std::once_flag once;
  std::call_once(once, [] {
    // What the Drivara operations may carry through queued calls.
    tlcore::comm::RegisterDeviceRecordTypes();
    qRegisterMetaType<QVector<double>>("QVector<double>");
    qRegisterMetaType<DrivaraHelper::IAsyncCompassDataDelegate*>(
        "tlcore::comm::DrivaraHelper::IAsyncCompassDataDelegate*");
    qRegisterMetaType<QMap<KMCP_SENSORID, quint32>>("QMap<KMCP_SENSORID, quint32>");
  });
}

// Runs inside Open, before the protocol is published under the lock, so it can be configured here
// without one.
std::unique_ptr<Protocol> DrivaraHelperImplPrivate::CreateProtocol(IODevice* device) {
  auto protocol = std::make_unique<DrivaraProtocol>(device);
  protocol->SetMotionDataDelegate(this);
  protocol->SetProductionDelegate(this);
  // A delegate may have been set while no protocol existed to be told about it; the stored pointer
  // supplies the setting now.
  protocol->SetDecodeMotion(decodedMotion_.load() != nullptr);
  return protocol;
}

void DrivaraHelperImplPrivate::RequestStop() {
  // A sleep or power-off task releases a unit before it moves the counter, so a nonzero
  // counter always finds one: this never waits.
  if (powerTasks_.load() != 0) powerGate_.Acquire();
  BaseHelperImplPrivate::RequestStop();
}

// ---- Synchronous reads ---------------------------------------------------------------------

std::vector<std::uint8_t> DrivaraHelperImplPrivate::OnlineSensorIds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!protocol_) return {};
  // The lock is held until the list has been copied, so the I/O thread can't drop the protocol
  // during the read. The downcast holds because CreateProtocol makes nothing but a
  // DrivaraProtocol.
  return static_cast<const DrivaraProtocol&>(*protocol_).OnlineSensorIds();
}

std::vector<std::uint8_t> DrivaraHelperImplPrivate::CollectedSensorIds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!protocol_) return {};
  return static_cast<const DrivaraProtocol&>(*protocol_).CollectedSensorIds();
}

// Empty until QueryHubPid has succeeded once. The text is the five letters followed by the number
// padded to six digits: letters ABCDE with serial 42 give ABCDE000042.
std::string DrivaraHelperImplPrivate::HubSerialNumber() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!serialValid_) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%c%c%c%c%c%.6d", serialLetters_[0], serialLetters_[1],
                serialLetters_[2], serialLetters_[3], serialLetters_[4],
                static_cast<int>(serialNumber_));
  return text;
}

std::uint32_t DrivaraHelperImplPrivate::HubChannel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!protocol_) return 0;
  const auto& drivara = static_cast<const DrivaraProtocol&>(*protocol_);
  // The value 0 stands both for a channel not yet known and, above, for no protocol.
  return drivara.IsHubChannelKnown() ? drivara.HubChannel() : 0;
}

void DrivaraHelperImplPrivate::SetDecodedMotionDelegate(DecodedMotionDelegate* delegate) {
  // Stored atomically because OnDecodedMotion reads it on the I/O thread without the lock. The
  // lock below is for the protocol pointer only.
  decodedMotion_.store(delegate);
  std::lock_guard<std::mutex> lock(mutex_);
  if (protocol_) protocol_->SetDecodeMotion(delegate != nullptr);
}

// ---- Tasks ---------------------------------------------------------------------------------

void DrivaraHelperImplPrivate::QuerySensorsFirmware() {
  WithProtocol(kRequireSensorsFirmware, [this](Protocol&) {
    std::vector<drivara::KMCP_SENSOR_FIRMWARE_VERSION> versions;
    const int result = Drivara().QuerySensorsFirmware(versions);
    // kSendDataReplied also comes with usable versions here, so both results emit the list; other
    // results go out as a plain code.
    if (result == kSendDone || result == kSendDataReplied)
      emit equipment_->RecvDrivaraSensorsFirmware(
          QVector<drivara::KMCP_SENSOR_FIRMWARE_VERSION>(versions.begin(), versions.end()));
    else
      Report(kRequireSensorsFirmware, result);
  });
}

void DrivaraHelperImplPrivate::QueryHubPid() {
  WithProtocol(kRequireHubPid, [this](Protocol&) {
    kmcp::drivara::HubIdentity identity{};
    const int result = Drivara().QueryHubPid(kIdentityAddress, &identity);
    // A failed query leaves an earlier serial number in place.
    if (result != kSendDone) return Report(kRequireHubPid, result);
    {
      // The three fields change together under the lock, so HubSerialNumber on another thread
      // can't pair new letters with an old number.
      std::lock_guard<std::mutex> lock(mutex_);
      std::memcpy(serialLetters_, identity.letters, sizeof serialLetters_);
      serialNumber_ = identity.serial;
      serialValid_ = true;
    }
    // HubSerialNumber locks mutex_ itself and std::mutex isn't recursive, so the block above must
    // have released it or this call would deadlock.
    emit equipment_->RecvKinodeHubPid(QString::fromStdString(HubSerialNumber()));
  });
}

void DrivaraHelperImplPrivate::ConfigCompass(std::uint8_t sensorId,
                                             const std::vector<double>& values) {
  // Capturing by reference works here and in the tasks below because WithProtocol runs the
  // function before it returns and doesn't store it.
  WithProtocol(kRequireConfigCompass, [&](Protocol&) {
    // The command carries twelve floats. A shorter input leaves zeros at the end, and values past
    // the twelfth are ignored.
    float floats[12] = {};
    for (std::size_t i = 0; i < 12 && i < values.size(); ++i)
      floats[i] = static_cast<float>(values[i]);
    int result = Drivara().ConfigCompass(sensorId, floats, 12);
    // The follow-up is sent only once the values were accepted. The report then carries the result
    // of the last command sent.
    if (result == kSendDone)
      result = Drivara().SendAndWaitReply(kmcp::kCmdCompassFollowUp, nullptr, 0, ToDevice(sensorId),
                                          kDefaultOptions);
    Report(kRequireConfigCompass, result, ToDevice(sensorId));
  });
}

// Sends commands 35, 36 and 37 in that order and stops at the first that fails. If 36 fails, 37
// isn't sent and the result of 36 is reported.
void DrivaraHelperImplPrivate::CalibrateSensor(std::uint8_t sensorId) {
  WithProtocol(kRequireCalibrateSensor, [&](Protocol& protocol) {
    int result = kSendDone;
    for (std::uint32_t code : kCmdCalibrationSteps) {
      result = protocol.SendAndWaitReply(code, nullptr, 0, ToDevice(sensorId), kCalibrationOptions);
      if (result != kSendDone) break;
    }
    Report(kRequireCalibrateSensor, result, ToDevice(sensorId));
  });
}

void DrivaraHelperImplPrivate::StartCompassDataCollection(CompassDelegate* delegate) {
  WithProtocol(kRequireStartCompass, [&](Protocol& protocol) {
    // Set before the first command, so that samples arriving as soon as collection starts already
    // have a receiver.
    compass_.store(delegate);
    int result = protocol.SendAndWaitData(kmcp::kCmdCompassData, &kCompassReset, 1,
                                          kmcp::kHubAddress, kDefaultOptions);
    // Collection is started only after the reset was answered. If the reset fails, its result is
    // reported and the delegate stays set.
    if (result == kSendDone)
      result = protocol.SendAndWaitData(kmcp::kCmdCompassData, &kCompassStart, 1, kmcp::kHubAddress,
                                        kDefaultOptions);
    Report(kRequireStartCompass, result);
  });
}

// The delegate pointer isn't cleared, so samples that still arrive after the stop are delivered
// and the object must remain valid for them.
void DrivaraHelperImplPrivate::StopCompassDataCollection() {
  WithProtocol(kRequireStopCompass, [&](Protocol& protocol) {
    Report(kRequireStopCompass, protocol.SendAndWaitData(kmcp::kCmdCompassData, &kCompassStop, 1,
                                                         kmcp::kHubAddress, kDefaultOptions));
  });
}

void DrivaraHelperImplPrivate::Command0x20000052Then46(CompassDelegate* delegate) {
  WithProtocol(kRequireCompassThen46, [&](Protocol& protocol) {
    // Replaces the delegate of an earlier StartCompassDataCollection, since both share the one
    // pointer.
    compass_.store(delegate);
    int result = protocol.SendAndWaitData(kmcp::kCmdCompassData, &kCompassFollowUp46, 1,
                                          kmcp::kHubAddress, kDefaultOptions);
    // The calibration step depends on the first command: if that fails, the step is skipped and
    // the failure is reported under this task's code.
    if (result == kSendDone) result = Drivara().PrepareCalibration();
    Report(kRequireCompassThen46, result);
  });
}

void DrivaraHelperImplPrivate::QueryHubFirmwareVersion() {
  WithProtocol(kRequireHubFirmware, [this](Protocol&) {
    const int result = Drivara().QueryHubFirmwareVersion();
    if (result != kSendDone) return Report(kRequireHubFirmware, result);
    // The reply's record: its source byte, the 16 version bytes, then the value after them.
    drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION record{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    const auto version = Drivara().HubFirmwareVersion();
    const std::uint32_t extra = Drivara().HubFirmwareExtra();
    // Byte 0, the source, stays zero from the initializer. The 16 version bytes fill offsets 1 to
    // 16, and the extra value follows at 17 to 20. Copying bytes avoids a misaligned 32-bit write.
    std::memcpy(bytes + 1, version.data(), version.size());
    std::memcpy(bytes + 1 + version.size(), &extra, sizeof extra);
    emit equipment_->RecvDrivaraHubFirmwareVersion(record);
  });
}

void DrivaraHelperImplPrivate::QueryHubCommunicationFrequency() {
  WithProtocol(kRequireHubChannel, [this](Protocol&) {
    const int result = Drivara().QueryHubCommunicationFrequency();
    if (result != kSendDone) return Report(kRequireHubChannel, result);
    // The query can succeed without making the channel known; 0 is sent in that case, the same
    // convention as HubChannel.
    emit equipment_->RecvDrivaraHubCommunicationFrequency(
        Drivara().IsHubChannelKnown() ? Drivara().HubChannel() : 0);
  });
}

void DrivaraHelperImplPrivate::SwitchHubCommunicationFrequency(std::uint8_t address,
                                                               std::uint32_t channel) {
  WithProtocol(kRequireSwitchChannel, [&](Protocol& protocol) {
    int result = Drivara().SwitchHubCommunicationFrequency(ToDevice(address), channel);
    // The commit goes to the same address and only after the switch succeeded. A failed commit is
    // reported as the failure of the whole task.
    if (result == kSendDone)
      result = protocol.SendAndWaitReply(kCmdSensorCommit, nullptr, 0, ToDevice(address),
                                         kDefaultOptions);
    Report(kRequireSwitchChannel, result, ToDevice(address));
  });
}

void DrivaraHelperImplPrivate::ConfigAllSensorsCommunicationFrequency(std::uint32_t channel) {
  WithProtocol(kRequireConfigAllChannels, [&](Protocol&) {
    std::vector<std::uint8_t> failed;
    const int result = Drivara().ConfigAllSensorsCommunicationFrequency(channel, failed);
    // kSendDataReplied means that the reply named sensors, so they go out in their own signal in
    // place of the result code. Other results, success included, take the ordinary report.
    if (result == kSendDataReplied)
      emit equipment_->RecvConfigAllDrivaraCommunicationFrequencyFailed(AsList(failed));
    else
      Report(kRequireConfigAllChannels, result);
  });
}

void DrivaraHelperImplPrivate::Command75(std::uint8_t value, std::uint8_t address) {
  // One code per value: 0 to 3 report as 79 to 82. The helper refuses larger values before
  // posting.
  const std::uint32_t require = kRequireCommand75 + value;
  WithProtocol(require, [&](Protocol& protocol) {
    Report(
        require,
        protocol.SendAndWaitReply(kCmdCommand75, &value, 1, ToDevice(address), kCommand75Options),
        ToDevice(address));
  });
}

void DrivaraHelperImplPrivate::Command76(std::uint8_t address, std::uint8_t sensorId) {
  WithProtocol(kRequireCommand76, [&](Protocol& protocol) {
    // The sensor id travels as the one-byte payload in device form, while the address selects
    // which device receives the command.
    const std::uint8_t sent = ToDevice(sensorId);
    const int result =
        protocol.SendAndWaitReply(kCmdCommand76, &sent, 1, ToDevice(address), kCommand76Options);
    // The commit's result is dropped on purpose of the report below, which tells only how command
    // 76 itself ended.
    if (result == kSendDone)
      protocol.SendAndWaitReply(kCmdSensorCommit, nullptr, 0, ToDevice(address),
                                kCommitAfter76Options);
    Report(kRequireCommand76, result, ToDevice(address));
  });
}

void DrivaraHelperImplPrivate::SensorCommand(std::uint32_t require, std::uint32_t code,
                                             std::uint8_t address,
                                             std::vector<std::uint8_t> payload) {
  WithProtocol(require, [&](Protocol& protocol) {
    // An empty payload is sent as a null pointer with length 0.
    Report(require,
           protocol.SendAndWaitReply(code, payload.empty() ? nullptr : payload.data(),
                                     static_cast<std::uint32_t>(payload.size()), ToDevice(address),
                                     kDefaultOptions),
           ToDevice(address));
  });
}

// Like SensorCommand, but addressed to 0 with no payload, so the report carries no sensor id.
void DrivaraHelperImplPrivate::HubCommand(std::uint32_t require, std::uint32_t code) {
  WithProtocol(require, [&](Protocol& protocol) {
    Report(require, protocol.SendAndWaitReply(code, nullptr, 0, 0, kDefaultOptions));
  });
}

// Shared ending for the all-sensor tasks: a reply with data emits the ids along with the require
// code, which tells the receiver which task they belong to; other results are reported as a plain
// code.
void DrivaraHelperImplPrivate::ReportListed(std::uint32_t require, int result,
                                            const std::vector<std::uint8_t>& ids) {
  if (result == kSendDataReplied)
    emit equipment_->RecvSensorsAllCorrectResult(AsList(ids), require);
  else
    Report(require, result);
}

void DrivaraHelperImplPrivate::ConfigAllSensorsPushbutton(std::uint8_t mode) {
  WithProtocol(kRequirePushbutton, [&](Protocol&) {
    std::vector<std::uint8_t> ids;
    const int result = Drivara().ConfigAllSensorsPushbutton(ids, mode);
    // This task has its own signal for the listed sensors, so it doesn't end in ReportListed.
    if (result == kSendDataReplied)
      emit equipment_->RecvConfigAllSensorsPushbuttonFailed(AsList(ids));
    else
      Report(kRequirePushbutton, result);
  });
}

void DrivaraHelperImplPrivate::AllSensorsCommand(int selector) {
  // Selector 1 gives 75, 2 gives 76 and 3 gives 77.
  const std::uint32_t require =
      kRequireAllSensorsCommand + static_cast<std::uint32_t>(selector) - 1;
  WithProtocol(require, [&](Protocol&) {
    std::vector<std::uint8_t> ids;
    ReportListed(require, Drivara().AllSensorsCommand(ids, selector), ids);
  });
}

// Modes 0 to 6 send one command and report under their table entry, so mode 2 reports as 42. Mode
// 7 takes two steps with a code for each: a failure of the first, or a missing device, reports as
// 43.
void DrivaraHelperImplPrivate::SetSensorMode(std::uint8_t mode, std::uint8_t sensorId) {
  const std::uint32_t require = mode < 7 ? kSensorModeRequire[mode] : kRequireMode7Failed;
  WithProtocol(require, [&](Protocol&) {
    const int result = Drivara().SetSensorMode(sensorId, mode);
    if (mode != 7 || result != kSendDone) return Report(require, result, ToDevice(sensorId));
    // Reached only when mode 7 was accepted. Code 44 carries the outcome of the second command, so
    // it can still come with a failure result.
    Report(kRequireMode7Done, Drivara().SensorCommand43(sensorId), ToDevice(sensorId));
  });
}

void DrivaraHelperImplPrivate::SetAllSensorsMode(std::uint8_t mode) {
  // Mode 4, for example, reports as 67, whether the outcome is a list of ids or a plain code.
  const std::uint32_t require = kAllSensorsModeRequire[mode];
  WithProtocol(require, [&](Protocol&) {
    std::vector<std::uint8_t> ids;
    ReportListed(require, Drivara().SetAllSensorsMode(ids, mode), ids);
  });
}

// Runs once the stream is on. Frames received during the collection are pushed into the resampler
// to build its history, and the steps it returns are not delivered to a listener.
void DrivaraHelperImplPrivate::CollectSensors() {
  Drivara().CollectSensors(
      [this](const std::uint8_t* frame, std::uint32_t length) { resampler_.Push(frame, length); });
}

void DrivaraHelperImplPrivate::Connect() {
  WithProtocol(kRequireConnect,
               [this](Protocol&) { Report(kRequireConnect, Drivara().Connect()); });
}

void DrivaraHelperImplPrivate::StartTransmission() {
  WithProtocol(kRequireStartTransmission, [this](Protocol&) {
    const int result = Drivara().StartStream();
    // Collected before the report, so a receiver told of success can already read the gathered
    // sensor ids.
    if (result == kSendDone) CollectSensors();
    Report(kRequireStartTransmission, result);
  });
}

void DrivaraHelperImplPrivate::LtsConnect() {
  WithProtocol(kRequireConnect, [this](Protocol&) {
    // Cleared before connecting, so that frames of an earlier stream don't mix with the new one.
    resampler_.Clear();
    const int result = Drivara().LtsConnect();
    // A reply with data counts as connected too, and is reported below as kSendDone, so the
    // receiver sees 0 in both cases. The code is the one that Connect uses.
    if (result != kSendDone && result != kSendDataReplied) return Report(kRequireConnect, result);
    CollectSensors();
    Report(kRequireConnect, kSendDone);
  });
}

void DrivaraHelperImplPrivate::StopTransmission() {
  WithProtocol(kRequireStopTransmission,
               [this](Protocol&) { Report(kRequireStopTransmission, Drivara().StopStream()); });
}

void DrivaraHelperImplPrivate::PassPowerGate() {
  // The order matters: with the counter moved first, RequestStop could see it nonzero and wait for
  // a unit not yet released.
  powerGate_.Release();
  powerTasks_.fetch_sub(1);
}

void DrivaraHelperImplPrivate::Sleep() {
  WithProtocol(kRequireSleep, [this](Protocol&) {
    // Passed before the command is sent, so RequestStop needn't wait at the gate for the device's
    // answer. PowerOff does the same.
    PassPowerGate();
    Report(kRequireSleep, Drivara().Sleep());
  });
}

void DrivaraHelperImplPrivate::PowerOff() {
  WithProtocol(kRequirePowerOff, [this](Protocol&) {
    PassPowerGate();
    Report(kRequirePowerOff, Drivara().PowerOff());
  });
}

void DrivaraHelperImplPrivate::PrepareCalibration() {
  WithProtocol(kRequirePrepareCalibration, [this](Protocol&) {
    Report(kRequirePrepareCalibration, Drivara().PrepareCalibration());
  });
}

void DrivaraHelperImplPrivate::Command47() {
  WithProtocol(kRequireCommand47,
               [this](Protocol&) { Report(kRequireCommand47, Drivara().Command47()); });
}

// ---- Unsolicited messages ------------------------------------------------------------------

void DrivaraHelperImplPrivate::OnMotionData(MsgCodec*& codec, const std::uint8_t* frame,
                                            std::uint32_t length) {
  const bool delivered = equipment_->DeliverFrame([&](Equipment::IAsyncDelegate* listener) {
    MsgCodecCountFrame(&codec);
    for (const PostureResampler::Bytes& step : resampler_.Push(frame, length))
      listener->OnFrame(step.data(), static_cast<int>(step.size()));
  });
  if (!delivered) resampler_.Push(frame, length);  // keeps the resampler's history current
}

void DrivaraHelperImplPrivate::OnCompassData(MsgCodec*&, std::uint8_t sensorId, std::uint16_t x,
                                             std::uint16_t y, std::uint16_t z) {
  // Loaded once into a local, so the test and the call use the same pointer even if a task
  // replaces it. Samples without a delegate are dropped.
  if (CompassDelegate* delegate = compass_.load())
    delegate->OnCompassData(DrivaraProtocol::FromDevice(sensorId), x, y, z);
}

void DrivaraHelperImplPrivate::OnDecodedMotion(MsgCodec*&, const void* record) {
  DecodedMotionDelegate* delegate = decodedMotion_.load();
  if (!delegate || !record) return;
  const auto* bytes = static_cast<const std::uint8_t*>(record);
  // The record's sensor id, its sequence and sample count, then the two samples.
  constexpr std::size_t kSamplesOffset = 11;
  // The delegate receives a pointer into the record itself, starting at byte 11, not a copy of the
  // samples. Byte 0 is converted from the device's form of the id.
  delegate->OnDecodedMotion(DrivaraProtocol::FromDevice(bytes[0]), bytes + kSamplesOffset);
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
