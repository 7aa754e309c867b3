// The equipment's companion in Qt's object system. Helpers emit its signals on their I/O thread;
// each is connected to a slot of the same name plus "Internal", which runs on the thread that
// made this object, builds one result object and hands it to the equipment's listener.
//
// Threads: the object lives on the thread that created it; the signals and the frame path
// (DeliverFrame) may be used from the I/O thread. `frameMutex_` guards the frame listener: it is
// held around each call of the listener and while the listener is replaced (taken before the
// listener's own lock).
#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "tlcore/comm/equipment/device_records.h"
#include "tlcore/comm/equipment/equipment.h"
#include "tlcore/comm/equipment/net_address.h"

namespace tlcore {
namespace comm {
namespace internal {

class EquipmentImpl : public QObject {
  Q_OBJECT

 public:
  explicit EquipmentImpl(Equipment* owner);
  ~EquipmentImpl() override;

  Equipment* owner;
  Equipment::IDelegate* delegate = nullptr;  // the owning thread's alone

  void SetAsyncDelegate(Equipment::IAsyncDelegate* asyncDelegate);
  // With no frame listener: false, nothing called. Else, under the listener's lock, `deliver`
  // gets the listener and may call it any number of times; true.
  bool DeliverFrame(const std::function<void(Equipment::IAsyncDelegate*)>& deliver);

 signals:
  void RecvKinodeHubPid(QString strPid);
  void RecvResult(uint require, uint result);
  void RecvResult(uint require, uint result, KMCP_SENSORID sensorId);
  void RecvError(uint require, uint errorCode);
  void RecvHostAddress(NetAddress netAddress);
  void RecvWifiRouterWifiInfo(std::string ssid, std::string password);
  void RecvNearbyWifiRouters(std::list<WifiInfo> wifiInfos);
  void RecvSensorsCorrectResult(std::list<KMCP_SENSORID> vUnpassSensors);
  void RecvSensorsAllCorrectResult(std::map<KMCP_SENSORID, KDWORD> mUnpassSensors);
  void RecvHubFirmwareVersion(tamber::KMCP_FIRMWARE_VERSION hubVersion);
  void RecvSensorsInfo(std::list<SensorInfo> t_list);
  void RecvDrivaraHubFirmwareVersion(drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION hubVersion);
  void RecvDrivaraSensorsFirmware(QVector<drivara::KMCP_SENSOR_FIRMWARE_VERSION> versions);
  void RecvDrivaraHubCommunicationFrequency(KDWORD channel);
  void RecvConfigAllDrivaraCommunicationFrequencyFailed(std::list<KMCP_SENSORID> sensors);
  void RecvSensorsAllCorrectResult(std::list<KMCP_SENSORID> sensors, uint code);
  void RecvConfigAllSensorsPushbuttonFailed(std::list<KMCP_SENSORID> sensors);

 private slots:
  void RecvKinodeHubPidInternal(QString strPid);
  void RecvResultInternal(uint require, uint result);
  void RecvResultInternal(uint require, uint result, KMCP_SENSORID sensorId);
  void RecvHostAddressInternal(NetAddress netAddress);
  void RecvWifiRouterWifiInfoInternal(std::string ssid, std::string password);
  void RecvNearbyWifiRoutersInternal(std::list<WifiInfo> wifiInfos);
  void RecvSensorsCorrectResultInternal(std::list<KMCP_SENSORID> vUnpassSensors);
  void RecvSensorsAllCorrectResultInternal(std::map<KMCP_SENSORID, KDWORD> mUnpassSensors);
  void RecvHubFirmwareVersionInternal(tamber::KMCP_FIRMWARE_VERSION hubVersion);
  void RecvSensorsInfoInternal(std::list<SensorInfo> t_list);
  void RecvDrivaraHubFirmwareVersionInternal(drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION hubVersion);
  void RecvDrivaraSensorsFirmwareInternal(QVector<drivara::KMCP_SENSOR_FIRMWARE_VERSION> versions);
  void RecvDrivaraHubCommunicationFrequencyInternal(KDWORD channel);
  void RecvConfigAllDrivaraCommunicationFrequencyFailedInternal(std::list<KMCP_SENSORID> sensors);
  void RecvSensorsAllCorrectResultInternal(std::list<KMCP_SENSORID> sensors, uint code);
  void RecvConfigAllSensorsPushbuttonFailedInternal(std::list<KMCP_SENSORID> sensors);

 private:
  // Hands `result` to the listener, when there is one.
  void Deliver(RequireResult& result);

  std::mutex frameMutex_;  // guards asyncDelegate_ and each call of it
  Equipment::IAsyncDelegate* asyncDelegate_ = nullptr;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
