/*
 * Turns a port name, a path or a QSerialPortInfo into a SerialPortDescription, compares two of
 * them and registers the type with Qt. FromName asks Qt first and hands a known port to FromInfo;
 * otherwise it derives name and location from the text alone, without checking that the port
 * exists.
 */
#include "tlcore/comm/serial/serial_port_description.h"

namespace tlcore {
namespace comm {
namespace internal {
namespace {

const QString kDevicePrefix = QStringLiteral("/dev/");

}  // namespace

SerialPortDescription SerialPortDescription::FromName(const QString& nameOrLocation) {
  if (nameOrLocation.isEmpty()) return {};
  const QSerialPortInfo info(nameOrLocation);
  if (!info.isNull()) return FromInfo(info);
  // Qt's own naming: a name without a leading slash lives in /dev, and a location in /dev is
  // named without it.
  SerialPortDescription port;
  // "pts/3" becomes location "/dev/pts/3" and gets its name "pts/3" back below, while a path
  // outside /dev, such as "/tmp/x", serves whole as both.
  port.systemLocation =
      nameOrLocation.startsWith('/') ? nameOrLocation : kDevicePrefix + nameOrLocation;
  port.portName = port.systemLocation.startsWith(kDevicePrefix)
                      ? port.systemLocation.mid(kDevicePrefix.size())
                      : port.systemLocation;
  return port;
}

SerialPortDescription SerialPortDescription::FromInfo(const QSerialPortInfo& info) {
  SerialPortDescription port;
  // A null info gives an empty location, so IsNull() holds for the result.
  if (info.isNull()) return port;
  port.portName = info.portName();
  port.systemLocation = info.systemLocation();
  port.description = info.description();
  port.manufacturer = info.manufacturer();
  port.serialNumber = info.serialNumber();
  // The identifiers stay unset unless Qt has them, which keeps a missing one distinct from a real
  // 0.
  if (info.hasVendorIdentifier()) port.vendorIdentifier = info.vendorIdentifier();
  if (info.hasProductIdentifier()) port.productIdentifier = info.productIdentifier();
  return port;
}

bool operator==(const SerialPortDescription& a, const SerialPortDescription& b) {
  return a.portName == b.portName && a.systemLocation == b.systemLocation &&
         a.description == b.description && a.manufacturer == b.manufacturer &&
         a.serialNumber == b.serialNumber && a.vendorIdentifier == b.vendorIdentifier &&
         a.productIdentifier == b.productIdentifier;
}

void RegisterSerialPortDescriptionType() {
  qRegisterMetaType<SerialPortDescription>("tlcore::comm::internal::SerialPortDescription");
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
