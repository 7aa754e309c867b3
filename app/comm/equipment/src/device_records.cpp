/*
 * Registers with Qt's meta-type system the types that the equipment's signals carry, so that
 * queued connections can copy such arguments from one thread to another. The work is done once per
 * process: later calls return at once, and a call that arrives during the first one waits until
 * the registration is complete.
 */
#include "tlcore/comm/equipment/device_records.h"

#include <QMetaType>
#include <mutex>

#include "tlcore/comm/equipment/net_address.h"

namespace tlcore {
namespace comm {

void RegisterDeviceRecordTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Under the names the signals spell them, and the names the records go by elsewhere.
    qRegisterMetaType<std::list<WifiInfo>>("std::list<WifiInfo>");
    qRegisterMetaType<std::list<KMCP_SENSORID>>("std::list<KMCP_SENSORID>");
    qRegisterMetaType<tamber::KMCP_FIRMWARE_VERSION>("tamber::KMCP_FIRMWARE_VERSION");
    qRegisterMetaType<std::map<KMCP_SENSORID, KDWORD>>("std::map<KMCP_SENSORID, KDWORD>");
    // The same type again, spelled without the space after the comma, so that a lookup by either
    // string finds it.
    qRegisterMetaType<std::map<KMCP_SENSORID, KDWORD>>("std::map<KMCP_SENSORID,KDWORD>");
    qRegisterMetaType<std::list<SensorInfo>>("std::list<SensorInfo>");
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<KDWORD>("KDWORD");
    qRegisterMetaType<KUINT32>("KUINT32");
    qRegisterMetaType<KMCP_SENSORID>("KMCP_SENSORID");
    qRegisterMetaType<QVector<drivara::KMCP_SENSOR_FIRMWARE_VERSION>>(
        "QVector<drivara::KMCP_SENSOR_FIRMWARE_VERSION>");
    qRegisterMetaType<drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION>(
        "drivara::KMCP_PCDRIVARA_FIRMWARE_VERSION");
    qRegisterMetaType<NetAddress>("NetAddress");
  });
}

}  // namespace comm
}  // namespace tlcore
