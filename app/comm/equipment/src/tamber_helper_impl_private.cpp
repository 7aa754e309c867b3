// One file for the hub's whole operation table: each operation's tasks sit beside the replies
// they wait for, which reads better than the same table split across files.
#include "tamber_helper_impl_private.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVector>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "kmcp/commands.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

// Codes passed to Report and RecvResult as the first value, so a listener can tell which
// operation, and at which step of it, a result belongs to. The list has gaps: kSensorModeRequire
// uses 37 to 42, and Command55 and Command48 define 34 and 35 locally, so check those places
// before giving out a new number.
enum Require : std::uint32_t {
  kRequireOpen = 0,
  kRequireConnect = 1,
  kRequireStopTransmission = 3,
  kRequirePrepareCalibration = 4,
  kRequireHubPid = 5,
  kRequireHubFirmware = 6,
  kRequireHostAddress = 8,
  kRequireWifiRouter = 9,
  kRequireNearbyRouters = 10,
  kRequireSensorsAllCorrect = 11,
  kRequireSetHostAddress = 12,
  kRequireSetWifiRouter = 13,
  kRequireConfigCompass = 14,
  kRequireZeroOut = 17,
  kRequireCalibrateSensors = 20,
  kRequireSensorList = 22,
  kRequireSensorSerials = 23,
  kRequireCommand0x20000010 = 25,
  kRequireCommand0x20000013 = 26,
  kRequireStartCompass = 27,
  kRequireStopCompass = 28,
  kRequireCommand66Then67 = 31,
  kRequireCommand66 = 32,
  kRequireCommand67 = 33,
  kRequireResumeAfter0x20000010 = 47,
  kRequireResumeAfterCompass = 48,
  kRequireSensorMode0 = 36,
  kRequireMode7First = 43,
  kRequireMode7 = 44,
};

// Require codes of the sensor modes 1 to 6.
constexpr std::uint32_t kSensorModeRequire[] = {0, 39, 42, 38, 41, 37, 40};

constexpr std::uint32_t kCmdSensorMode = 0x20000026;
constexpr std::uint32_t kCmdCalibrate = 0x2000003E;
constexpr std::uint32_t kCmdMode7FollowUp = 0x2000002B;
constexpr std::uint32_t kCmdCompassFollowUp2 = 0x2000002A;
constexpr std::uint32_t kCmdRestartAnswer = 63;
constexpr std::uint32_t kNoOpenResult = 4;      // reported as it is when the device does not open
constexpr std::uint32_t kRestartedResult = 11;  // the hub restarted: its stream has ended
constexpr int kCalibrationDelayMs = 2000;
// Pause between repeated writes of one command. CalibrateSensors and OnProductionMessage write up
// to three times: the first send and two resends.
constexpr int kResendGapMs = 2;
constexpr int kMode0PauseMs = 1500;
constexpr int kMode7PauseMs = 2000;
constexpr std::size_t kDecodedMotionTail = 11;  // the record from its twelfth byte on

// The application version from which a hub lists its sensors itself in answer to command 64.
constexpr kmcp::tamber::FirmwareVersionParts kListingHubVersion{{1, 0, 1, 27}};

// Five letters, then the number padded with zeros to at least six digits: A, B, C, D, E and 42
// give "ABCDE000042", while 1234567 keeps all seven digits. The letters are printed one by one
// because the array has no terminating zero.
std::string SerialText(const char letters[5], std::uint32_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%c%c%c%c%c%.6d", letters[0], letters[1], letters[2], letters[3],
                letters[4], static_cast<int>(number));
  return text;
}

// A sensor's entry holds its five letters in two fields, three in prefix and two in letters; they
// are joined here so that sensor and hub serials share one format.
std::string SerialText(const kmcp::tamber::SensorSerialEntry& entry) {
  const char letters[5] = {entry.prefix[0], entry.prefix[1], entry.prefix[2], entry.letters[0],
                           entry.letters[1]};
  return SerialText(letters, entry.serial);
}

// The connect value command 64 carries for a gyro mode.
std::uint32_t ConnectValue(std::uint32_t gyroMode) {
  // The values are not in sequence: 3 gives 0x10000 and 4 gives 0x10002, while 2 and everything
  // above 4 fall to the default and give 2.
  switch (gyroMode) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 3:
      return 0x10000;
    case 4:
      return 0x10002;
    default:
      return 2;
  }
}

void SleepMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

TamberHelperImplPrivate::TamberHelperImplPrivate(TamberHelperImpl* owner, EquipmentImpl* equipment,
                                                 TamberHelperImpl::Pause pause)
    : BaseHelperImplPrivate(equipment), owner_(owner), pause_(std::move(pause)) {
  // Qt can carry a custom type through a queued call only once it is registered by name. The flag
  // is static, so the registration runs once per process however many helpers are made.
  static std::once_flag once;
  std::call_once(once, [] {
    // What the Tamber operations may carry through queued calls.
    tlcore::comm::RegisterDeviceRecordTypes();
    qRegisterMetaType<KMCP_SENSORID>("KMCP_SENSORID");
    qRegisterMetaType<NetAddress>("NetAddress");
    qRegisterMetaType<QVector<double>>("QVector<double>");
    qRegisterMetaType<TamberHelper::IAsyncCompassDataDelegate*>(
        "tlcore::comm::TamberHelper::IAsyncCompassDataDelegate*");
    qRegisterMetaType<tamber::KMCP_FirmwareBundle*>("tamber::KMCP_FirmwareBundle*");
    qRegisterMetaType<TamberHelper::IAsyncUpdateFirmwareProgress*>(
        "tlcore::comm::TamberHelper::IAsyncUpdateFirmwareProgress*");
    qRegisterMetaType<QMap<KMCP_SENSORID, quint32>>("QMap<KMCP_SENSORID, quint32>");
    qRegisterMetaType<KUINT32>("KUINT32");
  });
}

TamberHelperImplPrivate::~TamberHelperImplPrivate() = default;

IODevice* TamberHelperImplPrivate::CreateIODevice() {
  // A null device is reported as (0, 4) and then still returned, so the base class sees the
  // failure as well.
  IODevice* device = owner_->CreateIODevice();
  if (!device) emit equipment_->RecvResult(kRequireOpen, kNoOpenResult);
  return device;
}

void TamberHelperImplPrivate::DestroyIODevice(IODevice* device) { owner_->DestroyIODevice(device); }

// Each new protocol is wired to this object before the base class gets it. The decode switch is
// taken from decodedMotion_, so a delegate set while no protocol existed still takes effect.
std::unique_ptr<Protocol> TamberHelperImplPrivate::CreateProtocol(IODevice* device) {
  auto protocol = std::make_unique<TamberProtocol>(device);
  protocol->SetMotionDataDelegate(this);
  protocol->SetProductionMessageDelegate(this);
  protocol->SetProductionDelegate(this);
  protocol->SetDecodeMotion(decodedMotion_.load() != nullptr);
  return protocol;
}

// Uses the pause function given to the constructor, if there is one, and otherwise blocks the
// thread. The short resend gaps call SleepMs directly and do not pass through here.
void TamberHelperImplPrivate::Pause(int milliseconds) {
  if (pause_)
    pause_(milliseconds);
  else
    SleepMs(milliseconds);
}

// ---- Synchronous reads ---------------------------------------------------------------------

std::string TamberHelperImplPrivate::HubSerialNumber() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty text means that no serial has been read yet; QueryHubPid or the stream route of
  // Connect sets the bit.
  if (!(state_ & kSerialKnown)) return {};
  return SerialText(hubIdentity_.letters, hubIdentity_.serial);
}

std::list<SensorInfo> TamberHelperImplPrivate::Sensors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::list<SensorInfo>(sensors_.begin(), sensors_.end());
}

std::optional<tamber::KMCP_FIRMWARE_VERSION> TamberHelperImplPrivate::HubFirmwareVersion() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Empty until a version is kept, and empty again after ForgetHubFirmwareVersion.
  if (!(state_ & kFirmwareKnown)) return std::nullopt;
  return hubFirmware_;
}

std::uint32_t TamberHelperImplPrivate::DataFrequency() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ & kFrequencyKnown ? dataFrequency_ : 0;
}

bool TamberHelperImplPrivate::Transmitting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without an open protocol the answer is false.
  return protocol_ && protocol_->IsTransmitting();
}

void TamberHelperImplPrivate::SetDecodedMotionDelegate(DecodedMotionDelegate* delegate) {
  // Stored before the protocol is looked at: an existing protocol is switched below, and one
  // created later reads the pointer in CreateProtocol.
  decodedMotion_.store(delegate);
  std::lock_guard<std::mutex> lock(mutex_);
  if (protocol_) protocol_->SetDecodeMotion(delegate != nullptr);
}

std::uint32_t TamberHelperImplPrivate::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

std::vector<std::uint8_t> TamberHelperImplPrivate::SensorIds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::uint8_t> ids;
  for (const SensorInfo& s : sensors_) ids.push_back(s.sensorId);
  return ids;
}

// ---- Cached state (I/O thread) -------------------------------------------------------------

void TamberHelperImplPrivate::ClearSensors() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The merge functions only add or update records, so this is the only way a sensor that is no
  // longer reported leaves the list.
  sensors_.clear();
}

// The caller must already hold mutex_; it is not recursive, so locking it here would deadlock. The
// reference points into a vector and is valid only until the next record is appended, so use it
// before asking for another id.
SensorInfo& TamberHelperImplPrivate::SensorRecord(std::uint8_t id) {
  for (SensorInfo& s : sensors_)
    if (s.sensorId == id) return s;
  sensors_.emplace_back();
  sensors_.back().sensorId = id;
  return sensors_.back();
}

// Fills the version half of a record and leaves the serial as it was; MergeSerials does the
// reverse. Each sets its own flag, so a record shows which of the two replies has reached it. An
// id that occurs twice ends up in one record holding the later values.
void TamberHelperImplPrivate::MergeSensorVersions(
    const std::vector<kmcp::tamber::SensorFirmwareEntry>& list) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : list) {
    SensorInfo& s = SensorRecord(entry.sensorId);
    s.version = {entry.first, entry.second};
    s.flags |= SensorInfo::kVersionReceived;
  }
}

void TamberHelperImplPrivate::MergeSerials(
    const std::vector<kmcp::tamber::SensorSerialEntry>& list) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : list) {
    SensorInfo& s = SensorRecord(entry.sensorId);
    // Only the serial and its flag change here. When this merge runs first, as in Connect, the
    // order of the serial reply becomes the order of the sensor list.
    s.serial = SerialText(entry);
    s.flags |= SensorInfo::kSerialReceived;
  }
}

void TamberHelperImplPrivate::KeepFrequency(std::uint32_t frequency) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The value and its bit change under one lock, so a reader never finds the bit set beside a
  // frequency that is not yet written.
  dataFrequency_ = frequency;
  state_ |= kFrequencyKnown;
}

void TamberHelperImplPrivate::ForgetHubFirmwareVersion() {
  std::lock_guard<std::mutex> lock(mutex_);
  // With the bit cleared, the next Connect asks the hub for its version again instead of choosing
  // its route from the old one.
  state_ &= ~kFirmwareKnown;
  hubFirmware_ = {};
}

void TamberHelperImplPrivate::KeepHubFirmwareVersion(const tamber::KMCP_FIRMWARE_VERSION& version) {
  std::lock_guard<std::mutex> lock(mutex_);
  hubFirmware_ = version;
  state_ |= kFirmwareKnown;
}

// ---- Tasks ---------------------------------------------------------------------------------

void TamberHelperImplPrivate::WithTamber(std::uint32_t require,
                                         const std::function<void(TamberProtocol&)>& run) {
  // The function is captured by reference, and many callers capture their own parameters the same
  // way, so this relies on the work being finished before WithProtocol returns. Work that runs
  // later must capture by value, as the delayed tasks do.
  WithProtocol(require, [&](Protocol&) { run(Tamber()); });
}

// On success the answer goes out by its own signal and no result is reported; on failure only the
// result goes out, under the operation's code. The other query tasks follow the same pattern.
void TamberHelperImplPrivate::QueryHubPid() {
  WithTamber(kRequireHubPid, [this](TamberProtocol& tamber) {
    kmcp::tamber::HubIdentity identity{};
    const int result = tamber.QueryHubPid(TamberProtocol::kHub, &identity);
    if (result != kSendDone) return Report(kRequireHubPid, result);
    {
      // The lock must end before the signal below, because HubSerialNumber takes the same mutex to
      // format the serial.
      std::lock_guard<std::mutex> lock(mutex_);
      hubIdentity_ = identity;
      state_ |= kSerialKnown;
    }
    emit equipment_->RecvKinodeHubPid(QString::fromStdString(HubSerialNumber()));
  });
}

void TamberHelperImplPrivate::QueryWifiRouterInfo() {
  WithTamber(kRequireWifiRouter, [this](TamberProtocol& tamber) {
    std::string ssid, password;
    const int result = tamber.QueryWifiRouterInfo(&ssid, &password);
    // The hub's password goes no further than here.
    std::fill(password.begin(), password.end(), '\0');
    if (result != kSendDone) return Report(kRequireWifiRouter, result);
    emit equipment_->RecvWifiRouterWifiInfo(ssid, std::string());
  });
}

void TamberHelperImplPrivate::QueryNearbyWifiRouters() {
  WithTamber(kRequireNearbyRouters, [this](TamberProtocol& tamber) {
    std::vector<kmcp::tamber::RouterEntry> routers;
    const int result = tamber.QueryNearbyWifiRouters(routers);
    if (result != kSendDone) return Report(kRequireNearbyRouters, result);
    std::list<WifiInfo> infos;
    for (const auto& r : routers) {
      WifiInfo info;
      // The name sits in a fixed array that it may fill completely, leaving no terminating zero,
      // so the length is bounded by the array's size.
      info.ssid = std::string(r.name, strnlen(r.name, sizeof r.name));
      info.firstValue = r.first;
      info.signalStrength = r.signal;
      info.protection = r.protection;
      infos.push_back(info);
    }
    emit equipment_->RecvNearbyWifiRouters(infos);
  });
}

void TamberHelperImplPrivate::QueryHostAddress() {
  WithTamber(kRequireHostAddress, [this](TamberProtocol& tamber) {
    std::string address;
    std::uint16_t port = 0;
    const int result = tamber.QueryHostAddress(&address, &port);
    if (result != kSendDone) return Report(kRequireHostAddress, result);
    // The address is copied under the lock and emitted after it, so a slot that runs at once can
    // call the readers without deadlocking.
    NetAddress copy;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hostAddress_ = NetAddress(address, port);
      copy = hostAddress_;
    }
    emit equipment_->RecvHostAddress(copy);
  });
}

// The hub's firmware version decides how the sensors are learned. Below kListingHubVersion only
// serials and frequency are queried; at exactly that version the sensor list is queried first and
// the serials after it; above it a single ConnectStream reply brings identity, versions, serials
// and frequency together.
void TamberHelperImplPrivate::Connect(std::uint32_t gyroMode) {
  WithTamber(kRequireConnect, [&](TamberProtocol& tamber) {
    // While this is set, OnProductionMessage ignores restart messages. Every way out of this task
    // has to clear it, the early return included, or later restarts would go unnoticed.
    connecting_ = true;
    int result = kSendDone;
    // A cached version saves the query. If the query is needed and fails, the connect ends here,
    // the sensor list stays untouched and the listener gets kRequireHubFirmware, not
    // kRequireConnect.
    if (!(State() & kFirmwareKnown)) {
      kmcp::tamber::KMCP_FIRMWARE_VERSION reply{};
      result = tamber.QueryHubFirmwareVersion(&reply);
      if (result != kSendDone) {
        connecting_ = false;
        return Report(kRequireHubFirmware, result);
      }
      KeepHubFirmwareVersion({reply.first, reply.second});
    }
    const int age =
        tamber::CompareFirmwareVersion(HubFirmwareVersion()->application, kListingHubVersion);
    // SetFrequency is skipped as long as this is 0. The division there is in whole numbers: 120
    // from the hub gives 60 for each sensor, 125 gives 62.
    std::uint32_t frequency = 0;
    std::uint32_t require = kRequireConnect;
    if (age < 0) {
      // Cleared before the query, so a failed connect leaves an empty list and not the sensors of
      // an earlier one.
      ClearSensors();
      std::vector<kmcp::tamber::SensorSerialEntry> serials;
      result = tamber.QuerySensorSerials(true, serials, &frequency);
      if (result == kSendDone) {
        MergeSerials(serials);
        KeepFrequency(frequency);
      }
    } else if (age == 0) {
      ClearSensors();
      std::vector<kmcp::tamber::SensorFirmwareEntry> versions;
      result = tamber.QuerySensorList(versions);
      if (result != kSendDone) {
        // A failure of this first step is reported under its own code, 22; a failure of the serial
        // query that follows keeps kRequireConnect.
        require = kRequireSensorList;
      } else {
        std::vector<kmcp::tamber::SensorSerialEntry> serials;
        result = tamber.QuerySensorSerials(true, serials, &frequency);
        if (result == kSendDone) {
          // Nothing is merged until both replies are in, so a failed serial query does not leave
          // records that have only a version.
          MergeSerials(serials);
          MergeSensorVersions(versions);
          KeepFrequency(frequency);
        }
      }
    } else {
      TamberProtocol::StreamStart start;
      result = tamber.ConnectStream(ConnectValue(gyroMode), &start);
      // On this route the old records stay readable until the hub has answered, and are then
      // dropped whether or not it succeeded.
      ClearSensors();
      if (result == kSendDone) {
        MergeSerials(start.serials);
        MergeSensorVersions(start.versions);
        frequency = start.frequency;
        // Taken only after the merges, because both of them lock the same mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        hubIdentity_ = start.identity;
        hubFirmware_ = {start.firmware.first, start.firmware.second};
        dataFrequency_ = frequency;
        // kFirmwareKnown is not needed here: the route was chosen from the cached version, so the
        // bit is already set.
        state_ |= kSerialKnown | kFrequencyKnown;
      }
    }
    // The reception statistics expect each sensor's frames at half the hub's data frequency.
    if (frequency > 0) tamber.SetFrequency(frequency / 2);
    connecting_ = false;
    Report(require, result);
  });
}

// The caller supplies the code under which the result is reported, so one task can serve more than
// one operation.
void TamberHelperImplPrivate::StopTransmission(std::uint32_t require) {
  WithTamber(require, [&](TamberProtocol& tamber) { Report(require, tamber.StopTransmission()); });
}

void TamberHelperImplPrivate::SetWifiRouter(const std::string& ssid, const std::string& password) {
  WithTamber(kRequireSetWifiRouter, [&](TamberProtocol& tamber) {
    Report(kRequireSetWifiRouter, tamber.SetWifiRouter(ssid, password));
  });
}

void TamberHelperImplPrivate::SetWifiRouterLong(const std::string& ssid,
                                                const std::string& password) {
  WithTamber(kRequireSetWifiRouter, [&](TamberProtocol& tamber) {
    // Both values travel in one text split by a colon, and the final zero byte counts towards the
    // length: a name of 4 and a password of 8 characters make 4 + 1 + 8 + 1 = 14 bytes. The buffer
    // is overwritten once the command is through, since it holds the password.
    std::string text = ssid + ":" + password + '\0';
    const int result = tamber.SendAndWaitReply(
        kmcp::kCmdSetWifiRouterLong, text.data(), static_cast<std::uint32_t>(text.size()),
        TamberProtocol::kHub, TamberProtocol::kDefaultOptions);
    std::fill(text.begin(), text.end(), '\0');
    Report(kRequireSetWifiRouter, result);
  });
}

void TamberHelperImplPrivate::SetHostAddress(const NetAddress& address) {
  WithTamber(kRequireSetHostAddress, [&](TamberProtocol& tamber) {
    Report(kRequireSetHostAddress, tamber.SetHostAddress(address.GetAddress(), address.GetPort()));
  });
}

void TamberHelperImplPrivate::ConfigCompass(std::uint8_t sensorId,
                                            const std::vector<double>& values) {
  WithTamber(kRequireConfigCompass, [&](TamberProtocol& tamber) {
    // Twelve floats are always sent. Missing values stay 0 and surplus ones are ignored, so nine
    // values leave the last three at 0.
    float floats[12] = {};
    for (std::size_t i = 0; i < 12 && i < values.size(); ++i)
      floats[i] = static_cast<float>(values[i]);
    // Three commands in a fixed order, each sent only if the one before it succeeded. The single
    // report carries the first failure, or success when all three went through.
    int result = tamber.ConfigCompass(floats, 12, sensorId);
    if (result == kSendDone)
      result = tamber.SendAndWaitReply(kmcp::kCmdCompassFollowUp, nullptr, 0, sensorId,
                                       TamberProtocol::kDefaultOptions);
    if (result == kSendDone)
      result = tamber.SendAndWaitReply(kCmdCompassFollowUp2, nullptr, 0, sensorId,
                                       TamberProtocol::kDefaultOptions);
    Report(kRequireConfigCompass, result);
  });
}

void TamberHelperImplPrivate::CalibrateSensors() {
  WithTamber(kRequireCalibrateSensors, [this](TamberProtocol& tamber) {
    // Written to all sensors, then repeated up to twice; the first failed write ends the loop and
    // is reported. A successful write says nothing about the calibration itself, which is read
    // back by the delayed part.
    bool written = tamber.SendCommand(kCmdCalibrate, TamberProtocol::kAllSensors) != nullptr;
    for (int resend = 0; resend < 2 && written; ++resend) {
      SleepMs(kResendGapMs);
      written = tamber.ResendLast() != nullptr;
    }
    if (!written) return Report(kRequireCalibrateSensors, kSendIoFailure);
    // The check is posted instead of slept for, so the I/O thread stays free for other tasks
    // during the two seconds. It goes through WithTamber again, because the protocol seen now may
    // be gone by then; for the same reason the tamber reference must not be captured.
    Thread().PostDelayed(
        [this] {
          WithTamber(kRequireCalibrateSensors, [this](TamberProtocol& later) {
            std::vector<std::uint8_t> ids;
            const int result = later.QuerySensorsCorrectIds(ids);
            if (result != kSendDone) return Report(kRequireCalibrateSensors, result);
            emit equipment_->RecvSensorsCorrectResult(
                std::list<KMCP_SENSORID>(ids.begin(), ids.end()));
          });
        },
        kCalibrationDelayMs);
  });
}

void TamberHelperImplPrivate::PrepareCalibration() {
  WithTamber(kRequirePrepareCalibration, [this](TamberProtocol& tamber) {
    Report(kRequirePrepareCalibration, tamber.ResumeTransmission());
  });
}

// Stops the stream, lets two seconds pass without blocking the thread and resumes it. The listener
// gets one result: the failed stop at once, or the outcome of the later resume.
void TamberHelperImplPrivate::ZeroOut() {
  WithTamber(kRequireZeroOut, [this](TamberProtocol& tamber) {
    const int result = tamber.StopTransmission();
    if (result != kSendDone) return Report(kRequireZeroOut, result);
    Thread().PostDelayed(
        [this] {
          WithTamber(kRequireZeroOut, [this](TamberProtocol& later) {
            Report(kRequireZeroOut, later.ResumeTransmission());
          });
        },
        kCalibrationDelayMs);
  });
}

void TamberHelperImplPrivate::Command0x20000010(std::uint8_t sensorId, CompassDelegate* delegate) {
  WithTamber(kRequireCommand0x20000010, [&](TamberProtocol& tamber) {
    // Stored before the command goes out, so samples that follow it at once already find their
    // delegate. The pointer is not owned: the delegate has to live until another task has replaced
    // or cleared it.
    compass_.store(delegate);
    int result = tamber.Command0x20000010(sensorId);
    if (result != kSendDone) return Report(kRequireCommand0x20000010, result);
    result = tamber.ResumeTransmission();
    // Its own code, 47, tells the listener that the command was accepted and only the resume
    // failed.
    if (result != kSendDone) return Report(kRequireResumeAfter0x20000010, result);
    Report(kRequireCommand0x20000010, kSendDone);
  });
}

void TamberHelperImplPrivate::Command0x20000013(std::uint8_t sensorId) {
  WithTamber(kRequireCommand0x20000013, [&](TamberProtocol& tamber) {
    // Cleared first, so samples that still arrive while the stream is stopping are dropped. If the
    // stop fails, the command is not sent and the failed stop is what gets reported.
    compass_.store(nullptr);
    int result = tamber.StopTransmission();
    if (result == kSendDone) result = tamber.Command0x20000013(sensorId);
    Report(kRequireCommand0x20000013, result);
  });
}

void TamberHelperImplPrivate::StartCompassDataCollection(CompassDelegate* delegate,
                                                         std::uint32_t value) {
  WithTamber(kRequireStartCompass, [&](TamberProtocol& tamber) {
    // The same slot that Command0x20000010 fills: there is one compass delegate at a time, and the
    // later task wins.
    compass_.store(delegate);
    int result = tamber.StartCompassData(value);
    if (result != kSendDone) return Report(kRequireStartCompass, result);
    result = tamber.ResumeTransmission();
    if (result != kSendDone) return Report(kRequireResumeAfterCompass, result);
    Report(kRequireStartCompass, kSendDone);
  });
}

void TamberHelperImplPrivate::StopCompassDataCollection() {
  WithTamber(kRequireStopCompass, [&](TamberProtocol& tamber) {
    // Same order as in Command0x20000013: the delegate goes first, then the stream, and Command48
    // is sent only after a successful stop.
    compass_.store(nullptr);
    int result = tamber.StopTransmission();
    if (result == kSendDone) result = tamber.Command48();
    Report(kRequireStopCompass, result);
  });
}

void TamberHelperImplPrivate::QuerySensorsInfo() {
  WithTamber(kRequireSensorList, [this](TamberProtocol& tamber) {
    ClearSensors();
    std::vector<kmcp::tamber::SensorFirmwareEntry> versions;
    int result = tamber.QuerySensorList(versions);
    if (result != kSendDone) return Report(kRequireSensorList, result);
    // Unlike in Connect, the versions are merged before the serials are asked for. If the serial
    // query fails, the records remain with a version and no serial, and the listener gets code 23.
    MergeSensorVersions(versions);
    std::vector<kmcp::tamber::SensorSerialEntry> serials;
    result = tamber.QuerySensorSerials(false, serials);
    if (result != kSendDone) return Report(kRequireSensorSerials, result);
    MergeSerials(serials);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_ |= kFrequencyKnown;
    }
    emit equipment_->RecvSensorsInfo(Sensors());
  });
}

void TamberHelperImplPrivate::UpdateHubFirmware(std::uint32_t parts,
                                                const tamber::KMCP_FirmwareBundle* bundle,
                                                Progress* progress,
                                                std::optional<std::uint32_t> keyBytes) {
  // Updates answer through the progress delegate and not through Report, so a missing protocol is
  // told there too. The delegate may be null; the refusal is then silent.
  if (!protocol_) {
    if (progress) progress->OnUpdateFailed(kStageStarted);
    return;
  }
  // The updater lives for this one statement. It works through this object's FirmwareUpdateTarget
  // side, which gives it the protocol, the pauses and the cached versions to forget or renew.
  TamberFirmwareUpdater(bundle, progress, *this, keyBytes).UpdateHub(parts);
}

void TamberHelperImplPrivate::UpdateSensorsFirmware(
    const std::map<std::uint8_t, std::uint32_t>& parts, const tamber::KMCP_FirmwareBundle* bundle,
    Progress* progress, std::optional<std::uint32_t> keyBytes) {
  if (!protocol_) {
    if (progress) progress->OnUpdateFailed(kStageStarted);
    return;
  }
  TamberFirmwareUpdater(bundle, progress, *this, keyBytes).UpdateSensors(parts);
}

void TamberHelperImplPrivate::UpdateAllSensorsFirmware(std::uint32_t parts,
                                                       const tamber::KMCP_FirmwareBundle* bundle,
                                                       Progress* progress,
                                                       std::optional<std::uint32_t> keyBytes) {
  std::map<std::uint8_t, std::uint32_t> all;
  // SensorIds returns a copy, so the lock is free again when the update starts and merges new
  // versions into the records. If no sensor is known, the update is called with an empty map.
  for (std::uint8_t id : SensorIds()) all[id] = parts;
  UpdateSensorsFirmware(all, bundle, progress, keyBytes);
}

void TamberHelperImplPrivate::Command48() {
  constexpr std::uint32_t kRequireCommand48 = 35;
  WithTamber(kRequireCommand48,
             [&](TamberProtocol& tamber) { Report(kRequireCommand48, tamber.Command48()); });
}

void TamberHelperImplPrivate::Command55(std::uint32_t value) {
  constexpr std::uint32_t kRequireCommand55 = 34;
  WithTamber(kRequireCommand55,
             [&](TamberProtocol& tamber) { Report(kRequireCommand55, tamber.Command55(value)); });
}

// Each step fails under its own code, 32 or 33; the combined code 31 is used for success and for a
// missing protocol.
void TamberHelperImplPrivate::Command66Then67() {
  WithTamber(kRequireCommand66Then67, [this](TamberProtocol& tamber) {
    int result = tamber.Command66();
    if (result != kSendDone) return Report(kRequireCommand66, result);
    result = tamber.Command67();
    if (result != kSendDone) return Report(kRequireCommand67, result);
    Report(kRequireCommand66Then67, kSendDone);
  });
}

void TamberHelperImplPrivate::QueryHubFirmwareVersion() {
  WithTamber(kRequireHubFirmware, [this](TamberProtocol& tamber) {
    kmcp::tamber::KMCP_FIRMWARE_VERSION reply{};
    const int result = tamber.QueryHubFirmwareVersion(&reply);
    if (result != kSendDone) return Report(kRequireHubFirmware, result);
    const tamber::KMCP_FIRMWARE_VERSION version{reply.first, reply.second};
    // The hub is asked even when a version is cached. The fresh one replaces it, and the next
    // Connect chooses its route by it.
    KeepHubFirmwareVersion(version);
    emit equipment_->RecvHubFirmwareVersion(version);
  });
}

void TamberHelperImplPrivate::QuerySensorsAllCorrect() {
  WithTamber(kRequireSensorsAllCorrect, [this](TamberProtocol& tamber) {
    std::map<std::uint8_t, std::uint32_t> values;
    const int result = tamber.QuerySensorsCorrect(values);
    if (result != kSendDone) return Report(kRequireSensorsAllCorrect, result);
    emit equipment_->RecvSensorsAllCorrectResult(
        std::map<KMCP_SENSORID, KDWORD>(values.begin(), values.end()));
  });
}

void TamberHelperImplPrivate::SetSensorMode0() {
  WithTamber(kRequireSensorMode0, [this](TamberProtocol& tamber) {
    const std::uint8_t mode = 0;
    bool written = tamber.SendCommandWithPayload(kCmdSensorMode, &mode, 1,
                                                 TamberProtocol::kAllSensors) != nullptr;
    if (written) {
      // The same message is written a second time after 1.5 seconds. The result tells only whether
      // both writes went out.
      Pause(kMode0PauseMs);
      written = tamber.ResendLast() != nullptr;
    }
    Report(kRequireSensorMode0, written ? kSendDone : kSendIoFailure);
  });
}

void TamberHelperImplPrivate::SetSensorMode(std::uint8_t mode, std::uint8_t sensorId) {
  // The mode is the index and must be 1 to 6: mode 1 reports under 39, mode 2 under 42. Entry 0 is
  // a filler, since modes 0 and 7 have methods and codes of their own.
  const std::uint32_t require = kSensorModeRequire[mode];
  WithTamber(require, [&](TamberProtocol& tamber) {
    Report(require, tamber.SetSensorMode(sensorId, mode));
  });
}

void TamberHelperImplPrivate::SetSensorMode7() {
  WithTamber(kRequireMode7, [this](TamberProtocol& tamber) {
    const std::uint8_t mode = 7;
    // A failure of this first write is reported as 43 and ends the task; what happens after the
    // pause is reported as 44.
    if (!tamber.SendCommandWithPayload(kCmdSensorMode, &mode, 1, TamberProtocol::kAllSensors))
      return Report(kRequireMode7First, kSendIoFailure);
    Pause(kMode7PauseMs);
    const bool written = tamber.SendCommand(kCmdMode7FollowUp, TamberProtocol::kAllSensors);
    Report(kRequireMode7, written ? kSendDone : kSendIoFailure);
  });
}

void TamberHelperImplPrivate::ReportDone(std::uint32_t require) { Report(require, kSendDone); }

void TamberHelperImplPrivate::ReportRefused(std::uint32_t require) {
  Report(require, kSendIoFailure);
}

// ---- Unsolicited messages ------------------------------------------------------------------

void TamberHelperImplPrivate::OnMotionData(MsgCodec*& codec, const std::uint8_t* frame,
                                           std::uint32_t length) {
  equipment_->DeliverFrame([&](Equipment::IAsyncDelegate* listener) {
    // Counted inside the callback, so a frame that is handed to no listener does not enter the
    // count.
    MsgCodecCountFrame(&codec);
    listener->OnFrame(frame, static_cast<int>(length));
  });
}

void TamberHelperImplPrivate::OnCompassData(MsgCodec*&, std::uint8_t sensorId, std::uint16_t x,
                                            std::uint16_t y, std::uint16_t z) {
  if (CompassDelegate* delegate = compass_.load()) delegate->OnCompassData(sensorId, x, y, z);
}

void TamberHelperImplPrivate::OnDecodedMotion(MsgCodec*&, const void* record) {
  // Loaded once into a local, because another thread may change the pointer between the test and
  // the call.
  DecodedMotionDelegate* delegate = decodedMotion_.load();
  if (!delegate || !record) return;
  const auto* bytes = static_cast<const std::uint8_t*>(record);
  delegate->OnDecodedMotion(bytes[0], bytes + kDecodedMotionTail, bytes);
}

void TamberHelperImplPrivate::OnProductionMessage(std::uint32_t) {
  // A hub that restarts says so; during a connect it is the connect's own doing.
  if (connecting_ || !protocol_) return;
  // Stays set after this method returns, until a later Connect task ends. Further restart messages
  // are ignored meanwhile, so one restart is reported once even if the hub announces it
  // repeatedly.
  connecting_ = true;
  TamberProtocol& tamber = Tamber();
  // The answer is written three times, 2 ms apart, and the outcome of the writes is not looked at:
  // the stream is reported as ended either way.
  tamber.SendCommand(kCmdRestartAnswer, TamberProtocol::kHub);
  for (int resend = 0; resend < 2; ++resend) {
    SleepMs(kResendGapMs);
    tamber.ResendLast();
  }
  // The frame listener is detached before the signal goes out. The signal shares code 0 with a
  // failed open, so the second value tells them apart: 4 for a device that did not open, 11 for a
  // restart.
  equipment_->SetAsyncDelegate(nullptr);
  emit equipment_->RecvResult(kRequireOpen, kRestartedResult);
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
