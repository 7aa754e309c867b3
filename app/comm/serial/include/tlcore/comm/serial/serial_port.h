// Qt's serial port under the device layer's own class name; it adds nothing.
#pragma once

#include <QSerialPort>

namespace tlcore {
namespace comm {
namespace internal {

class SerialPort : public QSerialPort {
  Q_OBJECT

 public:
  using QSerialPort::QSerialPort;
};

}  // namespace internal
}  // namespace comm
}  // namespace tlcore
