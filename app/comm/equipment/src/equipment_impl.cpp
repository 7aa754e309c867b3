/*
 * Turns the signals raised for finished operations into result objects and hands them to the
 * equipment's delegate. The constructor ties each signal to a slot of the same object, the slot
 * fills a result with its require number and data, and Deliver passes it on. As these are Qt's
 * default automatic connections, a signal emitted on another thread is queued and its slot runs on
 * the thread this object lives in. Raw frames take a separate road: DeliverFrame calls the
 * asynchronous listener directly on the calling thread, under a mutex.
 */
#include "tlcore/comm/equipment/equipment_impl.h"

#include "tlcore/comm/equipment/require_result.h"

namespace tlcore {
namespace comm {
namespace internal {

EquipmentImpl::EquipmentImpl(Equipment* owner) : QObject(nullptr), owner(owner) {
  // Comes before the connections, since a queued signal can only carry argument types that Qt's
  // meta-type system knows.
  RegisterDeviceRecordTypes();
  using Self = EquipmentImpl;
  connect(this, &Self::RecvKinodeHubPid, this, &Self::RecvKinodeHubPidInternal);
  // RecvResult and RecvSensorsAllCorrectResult are overloaded, so qOverload has to name the
  // signature on both sides of these connections.
  connect(this, qOverload<uint, uint>(&Self::RecvResult), this,
          qOverload<uint, uint>(&Self::RecvResultInternal));
  connect(this, qOverload<uint, uint, KMCP_SENSORID>(&Self::RecvResult), this,
          qOverload<uint, uint, KMCP_SENSORID>(&Self::RecvResultInternal));
  connect(this, &Self::RecvHostAddress, this, &Self::RecvHostAddressInternal);
  connect(this, &Self::RecvWifiRouterWifiInfo, this, &Self::RecvWifiRouterWifiInfoInternal);
  connect(this, &Self::RecvNearbyWifiRouters, this, &Self::RecvNearbyWifiRoutersInternal);
  connect(this, &Self::RecvSensorsCorrectResult, this, &Self::RecvSensorsCorrectResultInternal);
  connect(this, qOverload<std::map<KMCP_SENSORID, KDWORD>>(&Self::RecvSensorsAllCorrectResult),
          this,
          qOverload<std::map<KMCP_SENSORID, KDWORD>>(&Self::RecvSensorsAllCorrectResultInternal));
  connect(this, &Self::RecvHubFirmwareVersion, this, &Self::RecvHubFirmwareVersionInternal);
  connect(this, &Self::RecvSensorsInfo, this, &Self::RecvSensorsInfoInternal);
  connect(this, &Self::RecvDrivaraHubFirmwareVersion, this,
          &Self::RecvDrivaraHubFirmwareVersionInternal);
  connect(this, &Self::RecvDrivaraSensorsFirmware, this, &Self::RecvDrivaraSensorsFirmwareInternal);
  connect(this, &Self::RecvDrivaraHubCommunicationFrequency, this,
          &Self::RecvDrivaraHubCommunicationFrequencyInternal);
  connect(this, &Self::RecvConfigAllDrivaraCommunicationFrequencyFailed, this,
          &Self::RecvConfigAllDrivaraCommunicationFrequencyFailedInternal);
  connect(this, qOverload<std::list<KMCP_SENSORID>, uint>(&Self::RecvSensorsAllCorrectResult), this,
          qOverload<std::list<KMCP_SENSORID>, uint>(&Self::RecvSensorsAllCorrectResultInternal));
  connect(this, &Self::RecvConfigAllSensorsPushbuttonFailed, this,
          &Self::RecvConfigAllSensorsPushbuttonFailedInternal);
}

EquipmentImpl::~EquipmentImpl() = default;

void EquipmentImpl::SetAsyncDelegate(Equipment::IAsyncDelegate* asyncDelegate) {
  // Waits for a frame being delivered to finish, so once this returns the previous listener gets
  // no further frames through DeliverFrame.
  std::lock_guard<std::mutex> lock(frameMutex_);
  asyncDelegate_ = asyncDelegate;
}

// Keeps the mutex for the whole callback. The listener must therefore not call SetAsyncDelegate
// from inside it, as std::mutex can't be locked twice by one thread. Without a listener the
// callback isn't run and the result is false.
bool EquipmentImpl::DeliverFrame(const std::function<void(Equipment::IAsyncDelegate*)>& deliver) {
  std::lock_guard<std::mutex> lock(frameMutex_);
  if (!asyncDelegate_) return false;
  deliver(asyncDelegate_);
  return true;
}

// The result is a local of the calling slot, so the pointer is valid only during the callback and
// a delegate must copy what it keeps. With no delegate set the result is dropped.
void EquipmentImpl::Deliver(RequireResult& result) {
  if (delegate) delegate->OnRequireResult(&result, owner);
}

void EquipmentImpl::RecvKinodeHubPidInternal(QString strPid) {
  HubPidResult r;
  // The signal carries no require number, so the slot supplies it; the other slots whose signals
  // lack one do the same.
  r.require = 5;
  r.pid = strPid.toStdString();
  Deliver(r);
}

void EquipmentImpl::RecvResultInternal(uint require, uint result) {
  RequireResult r;
  r.require = require;
  r.result = result;
  Deliver(r);
}

// Reuses the sensor list's result type for a single sensor: require and result are passed on as
// received, and t_list isn't filled. The list itself arrives with require 24.
void EquipmentImpl::RecvResultInternal(uint require, uint result, KMCP_SENSORID sensorId) {
  SensorsInfoResult r;
  r.require = require;
  r.result = result;
  r.sensorId = sensorId;
  Deliver(r);
}

void EquipmentImpl::RecvHostAddressInternal(NetAddress netAddress) {
  HostAddressResult r;
  r.require = 8;
  r.netAddress = std::move(netAddress);
  Deliver(r);
}

void EquipmentImpl::RecvWifiRouterWifiInfoInternal(std::string ssid, std::string password) {
  WifiRouterInfoResult r;
  r.require = 9;
  r.ssid = std::move(ssid);
  r.password = std::move(password);
  Deliver(r);
}

void EquipmentImpl::RecvNearbyWifiRoutersInternal(std::list<WifiInfo> wifiInfos) {
  NearbyWifiRoutersResult r;
  r.require = 10;
  r.wifiInfos = std::move(wifiInfos);
  Deliver(r);
}

void EquipmentImpl::RecvSensorsCorrectResultInternal(std::list<KMCP_SENSORID> vUnpassSensors) {
  SensorsCorrectResult r;
  r.require = 20;
  r.vUnpassSensors = std::move(vUnpassSensors);
  Deliver(r);
}

// The map overload reports under the fixed number 11, whereas the list overload further down takes
// its number from the signal.
void EquipmentImpl::RecvSensorsAllCorrectResultInternal(
    std::map<KMCP_SENSORID, KDWORD> mUnpassSensors) {
  SensorsAllCorrectResult r;
  r.require = 11;
  r.mUnpassSensors = std::move(mUnpassSensors);
  Deliver(r);
}

void EquipmentImpl::RecvHubFirmwareVersionInternal(tamber::KMCP_FIRMWARE_VERSION hubVersion) {
  HubFirmwareVersionResult r;
  // Shares number 6 with the Drivara version below, which fills a different result type, so the
  // number alone doesn't tell a delegate which type it holds.
  r.require = 6;
  r.hubVersion = hubVersion;
  Deliver(r);
}

void EquipmentImpl::RecvSensorsInfoInternal(std::list<SensorInfo> t_list) {
  SensorsInfoResult r;
  r.require = 24;
  r.t_list = std::move(t_list);
  Deliver(r);
}

void EquipmentImpl::RecvDrivaraHubFirmwareVersionInternal(
    drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION hubVersion) {
  DrivaraHubFirmwareVersioResult r;
  r.require = 6;
  r.hubVersion = hubVersion;
  Deliver(r);
}

void EquipmentImpl::RecvDrivaraSensorsFirmwareInternal(
    QVector<drivara::KMCP_SENSOR_FIRMWARE_VERSION> versions) {
  DrivaraSensorsFirmwareResult r;
  r.require = 57;
  // Copies the elements out of the QVector, so the result doesn't depend on the signal's argument.
  r.versions.assign(versions.begin(), versions.end());
  Deliver(r);
}

void EquipmentImpl::RecvDrivaraHubCommunicationFrequencyInternal(KDWORD channel) {
  DrivaraHubCommunicationFrequency r;
  r.require = 58;
  r.channel = channel;
  Deliver(r);
}

void EquipmentImpl::RecvConfigAllDrivaraCommunicationFrequencyFailedInternal(
    std::list<KMCP_SENSORID> sensors) {
  ConfigAllDrivaraCommunicationFrequencyFailedResult r;
  r.require = 60;
  // The signal brings only the sensors, so the result code is fixed here as well as the require
  // number.
  r.result = 13;
  r.sensors = std::move(sensors);
  Deliver(r);
}

// One number fills both fields: a list sent with code 75 arrives with require 75 and code 75.
void EquipmentImpl::RecvSensorsAllCorrectResultInternal(std::list<KMCP_SENSORID> sensors,
                                                        uint code) {
  SensorsAllCorrectResult2 r;
  r.require = code;
  r.code = code;
  r.sensors = std::move(sensors);
  Deliver(r);
}

void EquipmentImpl::RecvConfigAllSensorsPushbuttonFailedInternal(std::list<KMCP_SENSORID> sensors) {
  ConfigAllSensorsPushbuttonFailed r;
  // Only the number and the sensors are set; result keeps the value RequireResult starts with.
  r.require = 74;
  r.sensors = std::move(sensors);
  Deliver(r);
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
