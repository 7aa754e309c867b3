/*
 * Lists the serial ports and reports changes by comparing one listing with the next, once a second
 * on a timer that runs from Start on. Ports come from the settings' extra paths and from Qt. The
 * two sources are merged by system location, while changes are judged by port name.
 */
#include "tlcore/comm/discovery/port_watcher.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>
#include <algorithm>

namespace tlcore {
namespace comm {
namespace internal {
namespace {

bool HasName(const PortList& ports, const QString& name) {
  return std::any_of(ports.begin(), ports.end(),
                     [&](const SerialPortDescription& p) { return p.portName == name; });
}

bool HasLocation(const PortList& ports, const QString& location) {
  return std::any_of(ports.begin(), ports.end(),
                     [&](const SerialPortDescription& p) { return p.systemLocation == location; });
}

}  // namespace

PortList AppendExtraPorts(PortList ports, const QStringList& extraPaths) {
  for (const QString& path : extraPaths) {
    // A configured path that does not exist at the moment is left out, so it counts as absent
    // until it appears.
    if (path.isEmpty() || !QFileInfo::exists(path)) continue;
    SerialPortDescription port = SerialPortDescription::FromName(path);
    if (!HasLocation(ports, port.systemLocation)) ports.push_back(port);
  }
  return ports;
}

PortList ListExtraPorts() {
  return AppendExtraPorts({}, QSettings().value(ExtraSerialPortsKey()).toStringList());
}

PortList ListPresentPorts() {
  // The ports the user named lead the list: they are probed first.
  PortList ports = ListExtraPorts();
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    SerialPortDescription port = SerialPortDescription::FromInfo(info);
    if (!HasLocation(ports, port.systemLocation)) ports.push_back(std::move(port));
  }
  return ports;
}

PortWatcher::PortWatcher(PortLister lister, QObject* parent)
    : QObject(parent), lister_(std::move(lister)), timer_(this) {
  RegisterSerialPortDescriptionType();
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &PortWatcher::Poll);
}

bool PortWatcher::Start() {
  if (!lister_) return false;
  // The ports present now are the baseline and are not signalled as new; the manager's
  // GetEquipments picks them up.
  known_ = lister_();
  timer_.start();
  return true;
}

void PortWatcher::Poll() {
  if (!lister_) return;
  PortList present = lister_();
  // The list is kept before the signals go out, so a receiver that polls again sees no repeat.
  PortList previous = std::move(known_);
  known_ = present;
  // With A and B known and B and C present, A is reported removed first, then C discovered. A port
  // that goes and comes back between two polls is not noticed.
  for (const SerialPortDescription& port : previous)
    if (!HasName(present, port.portName)) emit deviceRemoved(port);
  for (const SerialPortDescription& port : present)
    if (!HasName(previous, port.portName)) emit deviceDiscovered(port);
}

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
