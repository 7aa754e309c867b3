// Watches the serial ports that come and go while the program runs. Once a second, on the thread
// that owns it (the GUI thread), it lists the present ports and reports the difference with the
// previous list by port name; the ports present at Start are never reported (whoever lists the
// equipments finds those).
//
// The list comes from a port lister: Qt's serial ports plus the device paths named in the
// setting "Settings/Advanced/ExtraSerialPorts" that exist now (a suit simulator's
// pseudo-terminal is such a port, which Qt does not list). Tests give their own lister and never
// look at the machine's ports.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

#include "tlcore/comm/serial/serial_port_description.h"

namespace tlcore {
namespace comm {
namespace internal {

using PortList = std::vector<SerialPortDescription>;
using PortLister = std::function<PortList()>;

// The setting that names extra serial ports, one device path per entry.
inline const char* ExtraSerialPortsKey() { return "Settings/Advanced/ExtraSerialPorts"; }

// Each path of the setting (read from the application's settings now) that exists, then Qt's
// serial ports not among them.
PortList ListPresentPorts();
// Only the extra ports of the setting that exist now.
PortList ListExtraPorts();
// `ports` with each of `extraPaths` that exists and is not among them yet appended.
PortList AppendExtraPorts(PortList ports, const QStringList& extraPaths);

class PortWatcher : public QObject {
  Q_OBJECT

 public:
  explicit PortWatcher(PortLister lister, QObject* parent = nullptr);

  // Takes the present ports as known, silently, and starts listing once a second. False when
  // the watcher has no lister.
  bool Start();
  // Lists the ports now and reports the difference; the timer calls it, tests call it directly.
  void Poll();

 signals:
  void deviceDiscovered(const tlcore::comm::internal::SerialPortDescription& port);
  void deviceRemoved(const tlcore::comm::internal::SerialPortDescription& port);

 private:
  PortLister lister_;
  PortList known_;
  QTimer timer_;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
