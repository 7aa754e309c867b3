// A serial port as the device layer names it. Qt's QSerialPortInfo describes only the ports the
// system lists; a pseudo-terminal (what the suit simulator offers) gets a null info, which opens
// nothing. This description always keeps the port's name and system location, and Qt's other
// details when Qt knows the port. Small and copyable, so port lists keep it and queued signals
// carry it (registered with the meta-type system by name).
#pragma once

#include <QMetaType>
#include <QSerialPortInfo>
#include <QString>
#include <optional>

namespace tlcore {
namespace comm {
namespace internal {

struct SerialPortDescription {
  QString portName;        // "ttyUSB0", "pts/3"
  QString systemLocation;  // "/dev/ttyUSB0", "/dev/pts/3": what is opened
  QString description;
  QString manufacturer;
  QString serialNumber;
  std::optional<quint16> vendorIdentifier;
  std::optional<quint16> productIdentifier;

  // From a port name or a system location; Qt's details are added when Qt knows the port.
  static SerialPortDescription FromName(const QString& nameOrLocation);
  static SerialPortDescription FromInfo(const QSerialPortInfo& info);

  bool IsNull() const { return systemLocation.isEmpty(); }
};

// The same port: every field agrees, identifiers by presence and value.
bool operator==(const SerialPortDescription& a, const SerialPortDescription& b);
inline bool operator!=(const SerialPortDescription& a, const SerialPortDescription& b) {
  return !(a == b);
}

// Registers "tlcore::comm::internal::SerialPortDescription" for queued signals; once is enough,
// more calls do no harm.
void RegisterSerialPortDescriptionType();

}  // namespace internal
}  // namespace comm
}  // namespace tlcore

Q_DECLARE_METATYPE(tlcore::comm::internal::SerialPortDescription)
